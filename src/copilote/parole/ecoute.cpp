#include "copilote/parole/ecoute.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <utility>

#include "copilote/parole/arret.hpp"
#include "copilote/parole/micros.hpp"
#include "hote/soundcard.hpp"
#include "hote/sounddevice.hpp"
#include "hote/trace.hpp"
#include "hote/whisper.hpp"
#include "plateforme/capture.hpp"
#include "socle/horloge.hpp"

namespace copilote::parole {
namespace {

using namespace std::chrono_literals;

constexpr auto VERIFICATION = 5s;
// A microphone's reader sleeps until a whole block should be there, within these bounds: each
// look takes the GIL, and a stop waits at most one sleep.
constexpr auto ATTENTE_MIN = 5ms;
constexpr auto ATTENTE_MAX = 100ms;
constexpr auto FIN_DE_LECTURE = 2s;  // what a reader asked to stop is given to end
constexpr double GEL = 10.0;         // seconds without a block after which the device is reopened
// Seconds without a block after which the side is said lost: twenty blocks missed, well before
// the reopening, so that the user knows within 3 s.
constexpr double PERTE = 2.0;
constexpr std::size_t BLOCS_AVANT = static_cast<std::size_t>(0.3 / BLOC);
constexpr std::size_t BLOCS_PARTIEL = static_cast<std::size_t>(PARTIEL_DUREE / BLOC);
constexpr std::string_view RECONNEXION = "Son coupé : reconnexion à la sortie audio…";
// While listening is off, nobody waits for the other party's sound, which is still read for
// the level and the lost-side check: a block is read once it is nearly whole, in one wake-up
// instead of one for each packet that the sound server hands over (ten a block here, more with
// WASAPI), each of which costs the sound library's own work under the GIL.
constexpr auto AVANT_BLOC = 80ms;
constexpr double LECTURE_ATTENDUE = 0.005;  // seconds: a read that waited had no backlog

std::mutex verrou_detecteur;

// After the sound server dies, PulseAudio's own thread may wait for good for a buffer that a
// reader would give back only once it gets the lock that thread holds: that reader never
// returns, and its stream can never be closed. It is left where it is; joining it would never
// end, so it is kept where no destructor joins it.
void laisser(socle::Fil lecteur) {
  static auto* verrou = new std::mutex();
  static auto* laisses = new std::vector<socle::Fil>();
  std::lock_guard garde(*verrou);
  laisses->push_back(std::move(lecteur));
}

}  // namespace

// All that a reader reaches of its capture. A reader left behind is cut off from it: the sound
// server may let it go long after the capture is gone.
class Ecoute::Lien {
 public:
  explicit Lien(Ecoute& ecoute) : ecoute_(&ecoute) {}

  /// `faire(capture)`, which stays alive meanwhile; false once cut off, else what it returns.
  template <class Faire>
  bool avec(Faire&& faire) {
    std::lock_guard garde(verrou_);
    return ecoute_ != nullptr && faire(*ecoute_);
  }
  /// Waits for a `faire` under way to end.
  void couper() {
    std::lock_guard garde(verrou_);
    ecoute_ = nullptr;
  }

 private:
  std::mutex verrou_;
  Ecoute* ecoute_;
};

hote::Objet detecteur_partage() {
  std::lock_guard garde(verrou_detecteur);
  static auto* modele = new hote::Objet();
  if (modele->vide()) *modele = hote::whisper::detecteur_voix();
  return *modele;
}

Ecoute::Ecoute(Soumettre soumettre, Statut sur_statut, std::string source)
    : soumettre_(std::move(soumettre)),
      sur_statut_(std::move(sur_statut)),
      source_(std::move(source)),
      partiels_(source_ == "sortie"),
      fenetre_(TAILLE_FENETRE, 0.0f),
      detecteur_(detecteur_partage()) {
  inscrire_arret(this, [this] { arreter(); });
}

Ecoute::~Ecoute() {
  retirer_arret(this);
  hote::SansGil sans_gil;
  arreter();
}

void Ecoute::demarrer() {
  std::lock_guard garde(verrou_noms_);
  if (gardien_.en_cours() || arretee_) return;
  mise_en_route = socle::Horloge::secondes();
  veilleur_ = socle::Fil("veille de l'écoute", [this](std::stop_token arret) {
    while (socle::Horloge::dormir(attente_du_veilleur(), arret)) surveiller_une_fois();
  });
  gardien_ = socle::Fil("garde de l'écoute", [this](std::stop_token arret) {
    {
      std::lock_guard appareil(verrou_appareil_);
      premiere_ouverture_faite_ = true;
      if (!suspendue_) ouvrir_sans_attendre();
    }
    while (socle::Horloge::dormir(VERIFICATION, arret)) garder_une_fois();
  });
}

void Ecoute::arreter() {
  socle::Fil applicateur;
  {
    std::lock_guard voulu(verrou_voulu_);
    std::lock_guard garde(verrou_noms_);
    arretee_ = true;
    applicateur = std::move(applicateur_);
  }
  applicateur.arreter();
  gardien_.arreter();
  veilleur_.arreter();
  std::lock_guard appareil(verrou_appareil_);
  finir_les_lecteurs();
}

void Ecoute::suspendre() {
  std::lock_guard appareil(verrou_appareil_);
  suspendue_ = true;
  finir_les_lecteurs();
}

void Ecoute::reprendre() {
  std::lock_guard appareil(verrou_appareil_);
  if (!suspendue_) return;
  suspendue_ = false;
  if (mise_en_route > 0) mise_en_route = socle::Horloge::secondes();
  if (premiere_ouverture_faite_) ouvrir_sans_attendre();  // else the start opens it
}

void Ecoute::vouloir_ouverte(bool ouverte) {
  std::lock_guard voulu(verrou_voulu_);
  {
    std::lock_guard garde(verrou_noms_);
    if (arretee_) return;
  }
  voulue_ = ouverte;
  if (applicateur_.en_cours())
    voulu_change_.notify_one();
  else
    applicateur_ =
        socle::Fil("ouverture de l'écoute", [this](std::stop_token arret) { appliquer(arret); });
}

// Takes up only the latest wish: one that came while a closing waited for its reader is
// applied right after it, and those it replaced never are.
void Ecoute::appliquer(std::stop_token arret) {
  std::unique_lock voulu(verrou_voulu_);
  while (voulu_change_.wait(voulu, arret, [this] { return voulue_.has_value(); })) {
    const bool ouverte = *std::exchange(voulue_, std::nullopt);
    voulu.unlock();
    try {
      if (ouverte)
        reprendre();
      else
        suspendre();
    } catch (...) {
      // Told, and the next wish is still taken up.
      hote::trace::imprimer(std::current_exception());
    }
    voulu.lock();
  }
}

// Each reader closes its own stream as it leaves: none is closed under a read.
void Ecoute::finir_les_lecteurs() {
  std::vector<Lecteur> lecteurs;
  {
    std::lock_guard garde(verrou_noms_);
    lecteurs.swap(lecteurs_);
  }
  for (auto& lecteur : lecteurs) lecteur.fil.demander_arret();
  const auto limite = std::chrono::steady_clock::now() + FIN_DE_LECTURE;
  for (auto& lecteur : lecteurs) {
    while (!lecteur.fil.fini() && std::chrono::steady_clock::now() < limite)
      std::this_thread::sleep_for(ATTENTE_MIN);
    if (lecteur.fil.fini()) {
      lecteur.fil.arreter();
    } else {
      lecteur.lien->couper();
      laisser(std::move(lecteur.fil));
    }
  }
}

void Ecoute::vider() {
  std::lock_guard garde(verrou_);
  actif = false;
  morceaux_.clear();
  en_voix = false;
  avant_.clear();
}

void Ecoute::changer_micro(const std::optional<std::string>& nom) {
  micro_voulu(nom && !nom->empty() ? nom : std::nullopt);
  ouvrir();
}

void Ecoute::ouvrir() {
  std::lock_guard appareil(verrou_appareil_);
  if (!suspendue_) ouvrir_sans_attendre();
}

void Ecoute::ouvrir_sans_attendre() {
  std::lock_guard garde(verrou_noms_);
  if (arretee_) return;
  const std::int64_t numero = ++generation;
  ouverture = socle::Horloge::secondes();
  std::erase_if(lecteurs_, [](const Lecteur& l) { return l.fil.fini(); });
  auto lien = std::make_shared<Lien>(*this);
  socle::Fil fil("lecture du son", [lien, numero, source = source_](std::stop_token a) {
    capturer(*lien, source, numero, a);
  });
  lecteurs_.push_back({std::move(fil), std::move(lien)});
}

// A reader's own: it reaches its capture only through `lien`, and a block read once it is told
// to go, or cut off, is not this capture's any more.
void Ecoute::capturer(Lien& lien, const std::string& source, std::int64_t numero,
                      std::stop_token arret) {
  const auto encore = [&] {
    return !arret.stop_requested() &&
           lien.avec([numero](Ecoute& e) { return e.generation == numero; });
  };
  const auto donner = [&](const std::vector<float>& bloc) {
    return !arret.stop_requested() && lien.avec([&](Ecoute& e) {
      if (e.generation != numero) return false;
      e.ajouter(bloc);
      return true;
    });
  };
  try {
    if (source == "micro")
      capturer_micro(lien, encore, donner);
    else
      capturer_sortie(lien, arret, encore, donner);
  } catch (const std::exception&) {
    // A stream closed under a read, to stop or to reopen, is no failure to tell. Only the
    // library's failures are caught: a thread that the interpreter ends unwinds through here.
    if (!encore()) return;
    hote::trace::imprimer(std::current_exception());
  }
}

void Ecoute::capturer_sortie(Lien& lien, std::stop_token arret, const Encore& encore,
                             const Donner& donner) {
  const std::string nom = plateforme::nom_sortie();
  const bool annonce = lien.avec([&nom](Ecoute& e) {
    {
      std::lock_guard garde(e.verrou_noms_);
      e.sortie_ = nom;
    }
    if (e.sur_statut_) e.sur_statut_("Écoute : " + nom);
    return true;
  });
  if (!annonce) return;
  hote::soundcard::Enregistrement enregistrement(plateforme::enregistreur_sortie(TAUX, nom));
  bool a_jour = false;  // the last read waited for its block: nothing is behind
  while (encore()) {
    const bool inactive = lien.avec([](Ecoute& e) { return !e.actif; });
    if (inactive && a_jour && !socle::Horloge::dormir(AVANT_BLOC, arret)) break;
    const double debut = socle::Horloge::secondes();
    std::vector<float> bloc = enregistrement.lire(ECHANTILLONS_BLOC, encore);
    a_jour = socle::Horloge::secondes() - debut > LECTURE_ATTENDUE;
    if (!donner(bloc)) break;
  }
}

void Ecoute::capturer_micro(Lien& lien, const Encore& encore, const Donner& donner) {
  std::optional<std::string> voulu;
  const bool lie = lien.avec([&voulu](Ecoute& e) {
    std::lock_guard garde(e.verrou_noms_);
    voulu = e.micro_voulu_;
    e.sortie_ = voulu;
    return true;
  });
  if (!lie) return;
  hote::sounddevice::FluxEntree flux(index_micro(voulu), TAUX, ECHANTILLONS_BLOC);
  while (encore()) {
    // A read waits inside PortAudio, where nothing can stop it; only a whole block is read.
    const int pretes = flux.disponibles();
    if (pretes < ECHANTILLONS_BLOC) {
      const std::chrono::duration<double> manque((ECHANTILLONS_BLOC - pretes) / double(TAUX));
      std::this_thread::sleep_for(std::clamp(
          std::chrono::duration_cast<std::chrono::milliseconds>(manque), ATTENTE_MIN, ATTENTE_MAX));
      continue;
    }
    std::vector<float> bloc = flux.lire(ECHANTILLONS_BLOC);
    if (!donner(bloc)) break;
  }
}

void Ecoute::garder_une_fois() {
  if (suspendue_) return;
  std::optional<std::string> nom;
  try {
    nom = source_ == "micro" ? micro_voulu() : std::optional<std::string>(plateforme::nom_sortie());
  } catch (...) {
    return;  // the name cannot be read now: the next check will tell
  }
  const double fige = socle::Horloge::secondes() - std::max(dernier_son.load(), ouverture.load());
  if (nom != sortie() || fige > GEL) {
    if (sur_statut_) sur_statut_(std::string(RECONNEXION));
    std::lock_guard appareil(verrou_appareil_);
    if (suspendue_) return;
    if (source_ == "micro") {
      // PortAudio ends only with none of its streams open: the readers go first.
      finir_les_lecteurs();
      hote::sounddevice::reinitialiser();
    }
    ouvrir_sans_attendre();
  }
}

bool Ecoute::perdue(double maintenant) const {
  const double depuis = mise_en_route;
  return !suspendue_ && depuis > 0 && maintenant - std::max(dernier_son.load(), depuis) > PERTE;
}

void Ecoute::ajouter(const std::vector<float>& bloc) {
  double carres = 0;
  for (const float x : bloc) carres += static_cast<double>(x) * static_cast<double>(x);
  const double rms = bloc.empty() ? 0.0 : std::sqrt(carres / static_cast<double>(bloc.size()));
  niveau = rms;
  dernier_son = socle::Horloge::secondes();
  if (!actif) return;
  if (bloc.size() >= TAILLE_FENETRE) {
    fenetre_.assign(bloc.end() - static_cast<std::ptrdiff_t>(TAILLE_FENETRE), bloc.end());
  } else {
    fenetre_.erase(fenetre_.begin(), fenetre_.begin() + static_cast<std::ptrdiff_t>(bloc.size()));
    fenetre_.insert(fenetre_.end(), bloc.begin(), bloc.end());
  }
  const double proba = parole(rms);
  std::lock_guard garde(verrou_);
  // Listening may have stopped while the model ran: such a block starts nothing.
  if (!actif) return;
  const bool voix = proba > (en_voix ? MAINTIEN_PAROLE : SEUIL_PAROLE);
  if (en_voix) {
    morceaux_.push_back(bloc);
    if (voix) {
      derniere_voix = socle::Horloge::secondes();
      ++version_;
    }
    if (static_cast<double>(morceaux_.size()) * BLOC >= DUREE_MAX) couper();
  } else if (voix) {
    en_voix = true;
    ++phrase_;
    ++version_;
    morceaux_.assign(avant_.begin(), avant_.end());
    morceaux_.push_back(bloc);
    const double t = socle::Horloge::secondes();
    derniere_voix = t;
    dernier_partiel_ = t;
  } else {
    avant_.push_back(bloc);
    while (avant_.size() > BLOCS_AVANT) avant_.pop_front();
  }
}

double Ecoute::parole(double niveau_bloc) {
  if (niveau_bloc < SEUIL_VOIX) return 0.0;
  float crete = 0;
  for (const float x : fenetre_) crete = std::max(crete, std::abs(x));
  std::vector<float> fenetre = fenetre_;
  if (crete > 0 && crete < NIVEAU_CIBLE) {
    const double gain = std::min(GAIN_MAX, NIVEAU_CIBLE / static_cast<double>(crete));
    for (float& x : fenetre) x = static_cast<float>(static_cast<double>(x) * gain);
  }
  return hote::whisper::probabilite_voix(detecteur(), fenetre);
}

// Ten passes a second, and one at the very moment a silence reaches a threshold, so that the
// texts of a pause come without the wait of a whole pass.
socle::Duree Ecoute::attente_du_veilleur() {
  double attente = BLOC;
  {
    std::lock_guard garde(verrou_);
    if (en_voix) {
      const double silence = socle::Horloge::secondes() - derniere_voix;
      for (const double seuil : {ANTICIPATION, SILENCE_FIN})
        if (seuil > silence && (seuil != ANTICIPATION || anticipee_ != version_))
          attente = std::min(attente, seuil - silence);
    }
  }
  return std::chrono::duration_cast<socle::Duree>(std::chrono::duration<double>(attente));
}

void Ecoute::surveiller_une_fois() {
  std::lock_guard garde(verrou_);
  if (!en_voix) return;
  const double t = socle::Horloge::secondes();
  const double silence = t - derniere_voix;
  if (silence >= SILENCE_FIN) {
    couper();
  } else if (silence >= ANTICIPATION && anticipee_ != version_) {
    anticipee_ = version_;
    soumettre_(Genre::anticipe, phrase_, version_, joindre(morceaux_.size()));
  } else if (partiels_ && silence < ANTICIPATION && t - dernier_partiel_ >= PARTIEL) {
    dernier_partiel_ = t;
    soumettre_(Genre::partiel, phrase_, version_, joindre(BLOCS_PARTIEL));
  }
}

void Ecoute::couper() {
  std::vector<float> audio = joindre(morceaux_.size());
  morceaux_.clear();
  en_voix = false;
  avant_.clear();
  if (static_cast<double>(audio.size()) / TAUX >= DUREE_MIN)
    soumettre_(Genre::final, phrase_, version_, std::move(audio));
}

std::vector<float> Ecoute::joindre(std::size_t derniers) const {
  const std::size_t debut = morceaux_.size() - std::min(derniers, morceaux_.size());
  std::vector<float> audio;
  for (std::size_t i = debut; i < morceaux_.size(); ++i)
    audio.insert(audio.end(), morceaux_[i].begin(), morceaux_[i].end());
  return audio;
}

std::optional<std::string> Ecoute::sortie() const {
  std::lock_guard garde(verrou_noms_);
  return sortie_;
}
std::optional<std::string> Ecoute::micro_voulu() const {
  std::lock_guard garde(verrou_noms_);
  return micro_voulu_;
}
void Ecoute::micro_voulu(const std::optional<std::string>& nom) {
  std::lock_guard garde(verrou_noms_);
  micro_voulu_ = nom;
}
std::int64_t Ecoute::phrase() const {
  std::lock_guard garde(const_cast<std::mutex&>(verrou_));
  return phrase_;
}
std::int64_t Ecoute::version() const {
  std::lock_guard garde(const_cast<std::mutex&>(verrou_));
  return version_;
}
std::optional<std::int64_t> Ecoute::anticipee() const {
  std::lock_guard garde(const_cast<std::mutex&>(verrou_));
  return anticipee_;
}
hote::Objet Ecoute::detecteur() const {
  std::lock_guard garde(verrou_detecteur_);
  return detecteur_;
}
hote::PyObjet* Ecoute::detecteur_sans_attendre() const {
  std::unique_lock garde(verrou_detecteur_, std::try_to_lock);
  return garde.owns_lock() ? detecteur_.pointeur() : nullptr;
}
void Ecoute::detecteur(hote::Objet modele) {
  std::lock_guard garde(verrou_detecteur_);
  detecteur_ = std::move(modele);
}

}  // namespace copilote::parole
