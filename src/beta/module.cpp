#include "hote/face.hpp"

NB_MODULE(beta, module) {
  hote::preparer_module(module);
  nb::module_::import_("signature");
}
