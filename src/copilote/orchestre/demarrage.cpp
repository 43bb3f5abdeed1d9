// Start-up once the page has loaded, and the two window services it starts.
#include <chrono>
#include <exception>

#include "copilote/chemins.hpp"
#include "copilote/orchestre/divuzeda.hpp"
#include "hote/trace.hpp"
#include "plateforme/bureau.hpp"
#include "plateforme/drapeaux.hpp"
#include "socle/horloge.hpp"

namespace copilote {
namespace {

using namespace std::chrono_literals;

constexpr double ATTENTE_PAGE = 0.25;  ///< seconds of one look for the page, between stop checks
constexpr auto REGARD_FENETRE = 300ms;
constexpr auto AVANT_REDESSIN = 150ms;
constexpr auto ENTRE_REDIMENSIONS = 100ms;

// A start-up step that fails is printed and the start goes on, so that the event loop runs
// whatever happens.
using hote::trace::essayer;

}  // namespace

void Divuzeda::lancer(std::string nom, socle::Fil::Corps corps) {
  std::lock_guard garde(verrou_fils_);
  if (arret_.stop_requested()) return;
  // Short-lived threads (recipes) are joined once ended, not kept until the exit.
  std::erase_if(fils_, [](const socle::Fil& fil) { return fil.fini(); });
  fils_.emplace_back(std::move(nom), std::move(corps));
}

void Divuzeda::demarrer() {
  demarrer(arret_.get_token());
}

void Divuzeda::demarrer(std::stop_token arret) {
  {
    std::lock_guard garde(verrou_fils_);
    if (demarrage_ != Demarrage::a_venir || arret_.stop_requested()) return;
    demarrage_ = Demarrage::en_cours;
  }
  struct Sortie {
    Divuzeda& d;
    ~Sortie() {
      std::lock_guard garde(d.verrou_fils_);
      d.demarrage_ = Demarrage::fini;
      d.demarrage_fini_.notify_all();
    }
  } sortie{*this};
  // Either the caller or `arreter` ends it.
  std::stop_source fin;
  const std::stop_callback par_l_appelant(arret, [&] { fin.request_stop(); });
  const std::stop_callback par_arreter(arret_.get_token(), [&] { fin.request_stop(); });
  const std::stop_token jeton = fin.get_token();

  while (!jeton.stop_requested()) {
    if (auto f = fenetre()) {
      if (f->attendre_chargement(ATTENTE_PAGE)) break;
    } else {
      socle::Horloge::dormir(REGARD_FENETRE, jeton);
    }
  }
  if (jeton.stop_requested()) return;

  if (plateforme::WINDOWS) {
    poser_icone();
    lancer("redessin au retour", [this](std::stop_token a) { redessiner_au_retour(a); });
  }
  essayer([&] { transcription_->demarrer(); });
  essayer([&] { ecoute_->demarrer(); });
  essayer([&] { transcription_moi_->demarrer(); });
  essayer([&] { micro_->demarrer(); });
  essayer([&] {
    // Off the loop like a reload, and serialised with one: the latest folder wins.
    std::lock_guard rechargement(connaissance_.rechargement());
    const auto courant = connaissance_.actuel();
    rapprocheur(std::make_shared<Rapprocheur>(courant->dossier, statut_garde(), courant->cle));
  });
  lancer("veille du son", [this](std::stop_token a) { surveiller_son(a); });
  sur_statut(std::string(VEILLE_STATUT));
  distribuer(jeton);
}

void Divuzeda::poser_icone() {
  try {
    const auto f = fenetre();
    if (!f) throw std::runtime_error("aucune fenêtre principale");
    plateforme::poser_icone(f->objet(), chemins().ressources / "icone.png");
  } catch (...) {
    hote::trace::imprimer(std::current_exception());
  }
}

void Divuzeda::redessiner_au_retour(std::stop_token arret) {
  std::optional<plateforme::FenetreSysteme> systeme;
  bool minimisee = false;
  while (socle::Horloge::dormir(REGARD_FENETRE, arret)) {
    const auto f = fenetre();
    if (!f) continue;
    if (!systeme && !(systeme = plateforme::fenetre_principale(f->objet()))) continue;
    const bool maintenant = plateforme::fenetre_minimisee(*systeme);
    // The web view repaints after a restore only once its size changes.
    if (minimisee && !maintenant) {
      if (!socle::Horloge::dormir(AVANT_REDESSIN, arret)) return;
      const int largeur = f->largeur();
      const int hauteur = f->hauteur();
      f->redimensionner(largeur + 1, hauteur);
      if (!socle::Horloge::dormir(ENTRE_REDIMENSIONS, arret)) return;
      f->redimensionner(largeur, hauteur);
    }
    minimisee = maintenant;
  }
}

}  // namespace copilote
