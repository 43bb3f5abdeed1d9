#include "copilote/entree/entree.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>

#include "beta/usage.hpp"
#include "copilote/chemins.hpp"
#include "hote/fenetre.hpp"
#include "hote/interpreteur.hpp"
#include "hote/trace.hpp"
#include "hote/webview.hpp"
#include "merlune/voix.hpp"
#include "plateforme/bureau.hpp"
#include "socle/arrondi.hpp"
#include "socle/fil.hpp"
#include "socle/horloge.hpp"

namespace copilote {
namespace {

constexpr int LARGEUR = 520;
constexpr int HAUTEUR = 860;
constexpr int LARGEUR_MIN = 400;
constexpr int HAUTEUR_MIN = 520;
constexpr int MARGE = 24;  ///< from the screen's right edge and its top

void noter_erreur_de_fil(const std::exception_ptr& erreur) {
  const hote::trace::Origine origine = hote::trace::origine(erreur);
  beta::noter_erreur("fil", origine.type, origine.fonction);
}

/// Every failure that ends a thread becomes a usage event, then its trace on standard error:
/// the interpreter's threads through its hook, ours through their common report.
void signaler_les_fils() {
  hote::interpreteur::sur_exception_de_fil(noter_erreur_de_fil);
  socle::Fil::rapporter_par([](std::string_view lieu, std::exception_ptr erreur) {
    noter_erreur_de_fil(erreur);
    std::fputs(fmt::format("Erreur dans le fil « {} » :\n", lieu).c_str(), stderr);
    hote::trace::imprimer(erreur);
  });
}

// A shut-down step that fails is printed, and the shut-down goes on.
using hote::trace::essayer;

/// Waits for nothing but the usage events' flush, so that busy threads cannot hold a closing
/// window: they end with the process, wherever they stand.
[[noreturn]] void fermer(Divuzeda& copilote) {
  essayer([&] {
    const double minutes = (socle::Horloge::secondes() - copilote.ouverture()) / 60.0;
    beta::noter("app_fermee", socle::Json{{"duree_min", socle::arrondi(minutes, 1)}});
  });
  essayer([] { beta::vider(beta::DELAI_VIDER); });
  essayer([&] {
    if (const auto session = copilote.souffleur().session()) session->fermer();
  });
  essayer([] { merlune::arreter(); });
  hote::interpreteur::sortir_immediatement(0);
}

/// The main window on a main screen `largeur_ecran` pixels wide, for these settings.
hote::webview::Parametres fenetre_principale(const Reglages& reglages, int largeur_ecran) {
  hote::webview::Parametres p;
  p.titre = plateforme::NOM_APPLI;
  p.page = chemins().ressources / "interface.html";
  p.largeur = LARGEUR;
  p.hauteur = HAUTEUR;
  p.x = std::max(0, largeur_ecran - LARGEUR - MARGE);
  p.y = MARGE;
  p.largeur_min = LARGEUR_MIN;
  p.hauteur_min = HAUTEUR_MIN;
  p.au_premier_plan = reglages.booleen("epingle", true);
  p.fond = reglages.valeur("theme") == "sombre" ? "#0e1014" : "#f7f6f2";
  return p;
}

}  // namespace

void lancer_application(Arguments arguments, const FabriquePont& pont) {
  if (!hote::interpreteur::a_une_sortie_erreur())
    hote::interpreteur::sortie_erreur_vers(chemins().erreurs);
  if (!plateforme::une_seule_instance()) return;
  plateforme::identite_appli();
  auto copilote = std::make_unique<Divuzeda>(std::move(arguments));

  const int largeur_ecran = plateforme::largeur_ecran();
  const std::vector<hote::Objet> methodes = pont(*copilote);
  const hote::Objet fenetre =
      hote::webview::creer_fenetre(fenetre_principale(copilote->reglages(), largeur_ecran));
  copilote->fenetre(std::make_shared<hote::Fenetre>(fenetre));
  for (const hote::Objet& methode : methodes) hote::webview::exposer(fenetre, methode);

  signaler_les_fils();
  hote::webview::demarrer([&copilote] { copilote->demarrer(); });
  fermer(*copilote);
}

}  // namespace copilote
