#include "hote/face.hpp"

NB_MODULE(plateforme, module) { hote::preparer_module(module); }
