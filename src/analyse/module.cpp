#include "hote/face.hpp"

NB_MODULE(analyse, module) { hote::preparer_module(module); }
