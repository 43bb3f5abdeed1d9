#include <atomic>
#include <climits>
#include <cstdint>
#include <exception>

#include "hote/dotnet.hpp"
#include "hote/windows.hpp"
#include "plateforme/route_windows.hpp"
#include "socle/fichiers.hpp"

namespace plateforme::route_windows {

namespace {

constexpr std::int64_t DEJA_EXISTANT = 183;  // ERROR_ALREADY_EXISTS
constexpr int RESTAURER = 9;                 // SW_RESTORE
constexpr int LARGEUR_DE_L_ECRAN = 0;        // SM_CXSCREEN
constexpr unsigned ZONE_DE_TRAVAIL = 48;     // SPI_GETWORKAREA
constexpr int PREFERENCE_DE_COINS = 33;      // DWMWA_WINDOW_CORNER_PREFERENCE
constexpr std::int32_t COINS_RONDS = 2;      // DWMWCP_ROUND

// The mutex handle is kept, never closed, so that the mutex lives exactly as long as the
// process. Leaked on purpose: no interpreter object may be destroyed after the interpreter.
std::atomic<hote::Objet*> verrou{nullptr};

}  // namespace

void ouvrir(std::string_view cible) {
  hote::windows::ouvrir_avec_le_shell(cible);
}

bool une_seule_instance() {
  auto cree = hote::windows::creer_mutex(NOM_VERROU);
  delete verrou.exchange(new hote::Objet(std::move(cree.poignee)));
  // Any other outcome, a failed creation included, lets this process run as if alone.
  if (cree.derniere_erreur != DEJA_EXISTANT) return true;
  if (const auto fenetre = hote::windows::trouver_fenetre(NOM_APPLI); fenetre != 0) {
    hote::windows::montrer_fenetre(fenetre, RESTAURER);
    hote::windows::mettre_au_premier_plan(fenetre);
  }
  return false;
}

void identite_appli() {
  hote::windows::identifier_processus(NOM_APPLI);
}

int largeur_ecran() {
  try {
    const auto largeur = hote::windows::metrique_systeme(LARGEUR_DE_L_ECRAN);
    // The call reports its own failure as 0.
    if (largeur > 0 && largeur <= INT_MAX) return static_cast<int>(largeur);
  } catch (const std::exception&) {
  }
  return LARGEUR_PAR_DEFAUT;
}

ZoneDeTravail zone_de_travail() {
  try {
    const auto demande = hote::windows::parametre_rectangle(ZONE_DE_TRAVAIL);
    const auto& r = demande.rectangle;
    if (demande.reussi && r.droite > r.gauche && r.bas > r.haut)
      return {r.gauche, r.haut, r.droite, r.bas};
  } catch (const std::exception&) {
  }
  return {0, 0, largeur_ecran(), BAS_PAR_DEFAUT};
}

void arrondir_fenetre(const hote::Objet& fenetre) {
  // A system that does not know the attribute, or a window without a native one, keeps its
  // corners.
  try {
    hote::windows::attribut_dwm(hote::windows::poignee_native(fenetre), PREFERENCE_DE_COINS,
                                COINS_RONDS);
  } catch (const std::exception&) {
  }
}

void poser_icone(const hote::Objet& fenetre, const std::filesystem::path& icone) {
  // .NET reads icons only in the Windows format, drawn beside the PNG at several sizes.
  std::filesystem::path ico = std::filesystem::absolute(icone);
  ico.replace_extension(".ico");
  hote::dotnet::poser_icone(fenetre, socle::texte_du_chemin(ico));
}

std::optional<FenetreSysteme> fenetre_principale(const hote::Objet&) {
  // The toolkit's window is looked for as the system lists it, by its exact title.
  const std::int64_t poignee = hote::windows::trouver_fenetre(NOM_APPLI);
  if (poignee == 0) return std::nullopt;
  return FenetreSysteme{poignee, {}};
}

bool fenetre_minimisee(const FenetreSysteme& fenetre) {
  return hote::windows::est_iconique(fenetre.poignee);
}

}  // namespace plateforme::route_windows
