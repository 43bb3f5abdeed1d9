// The module `merlune`. Its functions arrive with the work that needs them.
#include "hote/face.hpp"

NB_MODULE(merlune, module) {
  hote::preparer_module(module);
}
