// The face of `moteurs`, the one gateway to the AI engines.
#include "moteurs/module.hpp"

NB_MODULE(moteurs, module) {
  hote::preparer_module(module);
  moteurs::enregistrer_flux(module);
  moteurs::enregistrer_config(module);
  moteurs::enregistrer_usage(module);
  moteurs::enregistrer_generation(module);
  moteurs::enregistrer_claude(module);
  moteurs::enregistrer_http(module);
}
