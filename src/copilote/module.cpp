// The face of `copilote`, the application module. Loading it imports its siblings and
// packages in a fixed order, then registers each subject's names.
#include "copilote/module.hpp"

NB_MODULE(copilote, module) {
  hote::preparer_module(module);
  copilote::enregistrer_reglages(module);
  copilote::enregistrer_langue(module);
  copilote::enregistrer_parole(module);
  copilote::enregistrer_lecture(module);
  copilote::enregistrer_documents(module);
  copilote::enregistrer_journal(module);
  copilote::enregistrer_fiches(module);
  copilote::enregistrer_rapprocheur(module);
  copilote::enregistrer_orchestre(module);
  copilote::enregistrer_pont(module);
  copilote::enregistrer_entree(module);
}
