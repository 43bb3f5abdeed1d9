// The module `moteurs`. Its functions arrive with the work that needs them.
#include "hote/face.hpp"

NB_MODULE(moteurs, module) {
  hote::preparer_module(module);
}
