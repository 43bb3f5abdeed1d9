// The module `signature`. Its functions arrive with the work that needs them.
#include "hote/face.hpp"

NB_MODULE(signature, module) {
  hote::preparer_module(module);
}
