// The module `liens`. Its functions arrive with the work that needs them.
#include "hote/face.hpp"

NB_MODULE(liens, module) {
  hote::preparer_module(module);
}
