/*
 * Hands the instructions to the tool through a short-lived file with a random name. Each file gets
 * a timer thread that deletes it, and a shared list under a mutex owns these threads. Arming a new
 * timer also clears out those that have finished. At exit the remaining timers are stopped early,
 * which deletes their files; what an earlier run left behind is recognised by its name and age.
 */
#include "moteurs/claude/consignes.hpp"

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "hote/hasard.hpp"
#include "moteurs/claude/route.hpp"
#include "moteurs/config.hpp"
#include "moteurs/flux.hpp"
#include "socle/fichiers.hpp"
#include "socle/fil.hpp"
#include "socle/horloge.hpp"

namespace moteurs::claude {
namespace {

using namespace std::chrono_literals;

// Counted from just after the write: the tool must have read its file by then.
constexpr auto DUREE_DE_VIE = 15s;
/// An older file belongs to a run that ended before its deletion fired.
constexpr auto AGE_ABANDON = 1min;
constexpr std::string_view PREFIXE = "c-";
constexpr std::string_view SUFFIXE = ".tmp";
// Eight random bytes at two digits each.
constexpr std::size_t CHIFFRES = 16;

// `fini` is shared with the thread, so the flag stays valid wherever the list entry moves.
struct Minuteur {
  std::shared_ptr<std::atomic<bool>> fini;
  socle::Fil fil;
};

struct Minuteurs {
  std::mutex verrou;
  std::list<Minuteur> armes;
};

Minuteurs& minuteurs() {
  static Minuteurs etat;
  return etat;
}

void armer(const std::filesystem::path& fichier) {
  auto fini = std::make_shared<std::atomic<bool>>(false);
  // Stopped early (at exit), the thread deletes the file at once. A deletion that fails is
  // reported like any failure of a background thread, and the file stays.
  socle::Fil fil("suppression des consignes", [fichier, fini](std::stop_token arret) {
    // A destructor sets the flag, so a timer whose deletion throws is also cleared from the list.
    struct Fin {
      std::atomic<bool>& fini;
      ~Fin() { fini = true; }
    } fin{*fini};
    socle::Horloge::dormir(DUREE_DE_VIE, arret);
    std::filesystem::remove(fichier);
  });
  auto& etat = minuteurs();
  // Declared before the guard and so destroyed after it: the joins happen once the lock is
  // released.
  std::list<Minuteur> finis;
  std::lock_guard garde(etat.verrou);
  for (auto it = etat.armes.begin(); it != etat.armes.end();) {
    // Taken before the splice, after which `it` belongs to `finis` and would lead into that list.
    const auto suivant = std::next(it);
    if (*it->fini) finis.splice(finis.end(), etat.armes, it);
    it = suivant;
  }
  etat.armes.push_back({std::move(fini), std::move(fil)});
  // `finis` joins threads that have already returned as it goes.
}

// The whole form is checked so that other files of the folder are left alone:
// "c-0123456789abcdef.tmp" has 2 + 16 + 4 = 22 characters and passes, while upper-case digits do
// not.
bool est_un_nom_de_consignes(const std::string& nom) {
  if (nom.size() != PREFIXE.size() + CHIFFRES + SUFFIXE.size()) return false;
  if (!nom.starts_with(PREFIXE) || !nom.ends_with(SUFFIXE)) return false;
  for (std::size_t i = PREFIXE.size(); i < PREFIXE.size() + CHIFFRES; ++i) {
    const char c = nom[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

std::filesystem::path fichier_consignes(std::string_view consignes) {
  const std::filesystem::path dossier = dossier_cache();
  std::string nom(PREFIXE);
  // The cast keeps a byte such as 0xff at two digits, "ff", whether or not `char` is signed.
  for (const char octet : hote::hasard::octets(CHIFFRES / 2))
    nom += fmt::format("{:02x}", static_cast<unsigned char>(octet));
  nom += SUFFIXE;
  const std::filesystem::path fichier = dossier / nom;
  std::error_code erreur;
  std::filesystem::create_directories(dossier, erreur);
  if (!erreur) {
    std::ofstream sortie(fichier, std::ios::binary | std::ios::trunc);
    sortie << lignes_du_systeme(consignes, route());
    // Closing flushes the buffer, so a write that fails only then still shows in the test below.
    sortie.close();
    if (!sortie) erreur = std::make_error_code(std::errc::io_error);
  }
  if (erreur)
    throw ErreurMoteur(
        fmt::format("Les consignes de Claude Code ne peuvent pas être écrites dans "
                    "« {} » : {}",
                    socle::texte_du_chemin(dossier), erreur.message()));
  armer(fichier);
  return fichier;
}

void nettoyer_consignes(const std::filesystem::path& dossier) {
  // Put on the file system's clock to be comparable with write times. At 12:00:00 the limit is
  // 11:59:00, and a file of 11:59:30 is kept because its timer may still be running.
  const auto limite = std::chrono::file_clock::from_sys(socle::Horloge::date()) - AGE_ABANDON;
  std::error_code erreur;
  for (std::filesystem::directory_iterator entree(dossier, erreur), fin; !erreur && entree != fin;
       entree.increment(erreur)) {
    std::error_code ignore;
    if (!est_un_nom_de_consignes(socle::texte_du_chemin(entree->path().filename()))) continue;
    if (!entree->is_regular_file(ignore)) continue;
    const auto ecrit = entree->last_write_time(ignore);
    // A file whose time cannot be read is kept.
    if (ignore || ecrit > limite) continue;
    std::filesystem::remove(entree->path(), ignore);
  }
}

void effacer_consignes_en_attente() {
  std::list<Minuteur> armes;
  {
    auto& etat = minuteurs();
    std::lock_guard garde(etat.verrou);
    // Leaves the shared list empty, so a second call finds nothing to stop. The threads are
    // stopped after the lock is released.
    armes.swap(etat.armes);
  }
  for (Minuteur& minuteur : armes) minuteur.fil.arreter();
}

}  // namespace moteurs::claude
