// The module `agenda`. Its functions arrive with the work that needs them.
#include "hote/face.hpp"

NB_MODULE(agenda, module) {
  hote::preparer_module(module);
}
