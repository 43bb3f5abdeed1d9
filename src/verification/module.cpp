// The module `verification`. Its functions arrive with the work that needs them.
#include "hote/face.hpp"

NB_MODULE(verification, module) {
  hote::preparer_module(module);
}
