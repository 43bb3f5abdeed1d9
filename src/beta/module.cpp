// The face of `beta`: usage events, feedback and updates.
#include "beta/module.hpp"

NB_MODULE(beta, module) {
  hote::preparer_module(module);
  nb::module_::import_("signature");
  beta::enregistrer_usage(module);
}
