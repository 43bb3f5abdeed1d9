#include "copilote/parole/transcription.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "beta/usage.hpp"
#include "copilote/erreurs.hpp"
#include "copilote/parole/arret.hpp"
#include "copilote/parole/ecoute.hpp"
#include "copilote/parole/modeles.hpp"
#include "copilote/parole/nettoyage.hpp"
#include "copilote/textes.hpp"
#include "hote/onnx_asr.hpp"
#include "hote/trace.hpp"
#include "hote/whisper.hpp"
#include "plateforme/memoire.hpp"
#include "socle/horloge.hpp"
#include "socle/texte.hpp"

namespace copilote::parole {
namespace {

using namespace std::chrono_literals;

constexpr int TAILLE_PARAKEET_MO = 640;
constexpr std::string_view ECHEC_PARAKEET =
    "La transcription rapide (Parakeet) n'a pas pu être chargée : Whisper prend le relais";
constexpr std::string_view RAISON_PARAKEET = "la transcription rapide n'a pas pu être chargée";
constexpr std::string_view RAISON_WHISPER = "le modèle n'a pas pu être chargé";
constexpr double SANS_PAROLE_MAX = 0.6;
constexpr double LOG_PROBA_MIN = -0.8;
constexpr double COMPRESSION_MAX = 2.4;
constexpr double JETONS_DE_BASE = 20;
constexpr double JETONS_PAR_SECONDE = 12;
constexpr double JETONS_MAX = 220;  // Whisper's 448 less its longest prompt
// A recogniser that takes longer than the interval between two partial snapshots hears none:
// each text would be stale before it came, and the one under way when the speech pauses would
// hold the anticipated and final texts back by as long.
constexpr auto PARTIEL_MAX = std::chrono::duration<double>(PARTIEL);
// A partial is at most the last PARTIEL_DUREE of speech: what a clip that long costs tells what
// the next partial will, while a long final, which costs several times more, tells nothing. A
// short final or anticipated job counts too, so that one slow partial does not silence the
// partials for good. None is tried again on a timer: each try costs a whole recognition, and
// one still under way when a question ends holds its final text back by as long.
constexpr std::size_t ECHANTILLONS_PARTIEL = static_cast<std::size_t>(PARTIEL_DUREE) * TAUX;
// A worker that never catches up with the speech still gives memory back this often.
constexpr auto RENDU_MAX = std::chrono::minutes(1);

void signaler(std::string_view lieu, const std::exception_ptr& erreur) {
  hote::trace::imprimer(erreur);
  const auto origine = hote::trace::origine(erreur);
  beta::noter_erreur(lieu, origine.type, origine.fonction);
}

std::vector<float> avec_gain(std::vector<float> audio) {
  float crete = 0;
  for (const float x : audio) crete = std::max(crete, std::abs(x));
  if (crete > 0 && crete < NIVEAU_CIBLE) {
    const double gain = std::min(GAIN_MAX, NIVEAU_CIBLE / static_cast<double>(crete));
    for (float& x : audio) x = static_cast<float>(static_cast<double>(x) * gain);
  }
  return audio;
}

// A bound on what Whisper may write for that many samples, well above what anyone says in
// that time, and within what its window leaves beside the longest prompt. Unbounded, and with
// retries at higher temperatures, a fragment of a second that it cannot hear fills its window
// with repetitions, six times over, and holds the worker for half a minute; its text would be
// dropped as repetitive anyway.
int jetons_max(std::size_t echantillons) {
  const double secondes = static_cast<double>(echantillons) / TAUX;
  return static_cast<int>(std::min(JETONS_MAX, JETONS_DE_BASE + JETONS_PAR_SECONDE * secondes));
}

// The text of the segments that Whisper is sure enough of.
std::string ecouter_whisper(const hote::Objet& whisper, const std::vector<float>& echantillons,
                            const hote::whisper::Options& options) {
  std::vector<std::string_view> gardes;
  const auto segments = hote::whisper::transcrire(whisper, echantillons, options);
  for (const auto& segment : segments) {
    if (segment.sans_parole > SANS_PAROLE_MAX && segment.log_proba < LOG_PROBA_MIN) continue;
    if (segment.compression > COMPRESSION_MAX) continue;
    gardes.push_back(socle::rogner(segment.texte));
  }
  return std::string(socle::rogner(socle::joindre(gardes, " ")));
}

}  // namespace

std::optional<Genre> genre_de(std::string_view nom) {
  if (nom == "final") return Genre::final;
  if (nom == "anticipe") return Genre::anticipe;
  if (nom == "partiel") return Genre::partiel;
  return std::nullopt;
}

std::string_view nom_de(Reconnaisseur::Etat etat) {
  switch (etat) {
    case Reconnaisseur::Etat::chargement:
      return "chargement";
    case Reconnaisseur::Etat::pret:
      return "pret";
    case Reconnaisseur::Etat::indisponible:
      return "indisponible";
  }
  return {};
}

std::string_view nom_de(Genre genre) {
  switch (genre) {
    case Genre::final:
      return "final";
    case Genre::anticipe:
      return "anticipe";
    case Genre::partiel:
      return "partiel";
  }
  return {};
}

bool Transcription::Travail::operator<(const Travail& autre) const {
  if (genre != autre.genre) return genre > autre.genre;
  return ordre > autre.ordre;
}

Transcription::Transcription(std::string modele, Rappels rappels)
    : rappels_(std::move(rappels)), modele_(std::move(modele)) {
  inscrire_arret(this, [this] { arreter(); });
}

Transcription::~Transcription() {
  retirer_arret(this);
  // Its owner may be the interpreter, whose lock the thread may need to finish.
  hote::SansGil sans_gil;
  arreter();
}

void Transcription::demarrer() {
  std::lock_guard garde(verrou_);
  if (fil_.en_cours()) return;
  fil_ = socle::Fil("transcription", [this](std::stop_token arret) { executer(arret); });
}

void Transcription::arreter() {
  fil_.arreter();
}

void Transcription::soumettre(Genre genre, std::int64_t phrase, std::int64_t version,
                              std::vector<float> audio) {
  {
    std::lock_guard garde(verrou_);
    if (sans_modele_) return;
    Travail travail{genre, ordre_++, phrase, version, std::move(audio)};
    if (genre == Genre::partiel)
      partiel_ = std::move(travail);
    else
      file_.push(std::move(travail));
  }
  reveil_.notify_one();
}

void Transcription::executer(std::stop_token arret) {
  if (!charger()) {
    std::lock_guard garde(verrou_);
    sans_modele_ = true;
    file_ = {};
    partiel_.reset();
    return;
  }
  bool fin_d_enonce = false;  // a final text was served since memory last went back
  socle::Instant rendue = socle::Horloge::maintenant();
  while (!arret.stop_requested()) {
    std::unique_lock garde(verrou_);
    if (!socle::Horloge::attendre(reveil_, garde, socle::Horloge::maintenant() + 1h, arret,
                                  [this] { return !file_.empty() || partiel_; }))
      continue;
    Travail travail = prendre();
    garde.unlock();
    // A partial that would come too late is not heard.
    if (travail.genre != Genre::partiel || duree_courte_ <= PARTIEL_MAX) {
      fin_d_enonce = fin_d_enonce || travail.genre == Genre::final;
      servir(std::move(travail));
    }
    // Between utterances, what the recognitions freed goes back to the system rather than
    // staying resident; within one, the next job would only take those pages again. Once
    // nothing waits, not even a partial of the next utterance.
    const socle::Instant maintenant = socle::Horloge::maintenant();
    if (fin_d_enonce && (en_attente() == 0 || maintenant - rendue >= RENDU_MAX)) {
      plateforme::rendre_memoire();
      fin_d_enonce = false;
      rendue = maintenant;
    }
  }
}

Transcription::Travail Transcription::prendre() {
  if (file_.empty()) return std::exchange(partiel_, std::nullopt).value();
  Travail travail = std::move(const_cast<Travail&>(file_.top()));
  file_.pop();
  return travail;
}

bool Transcription::charger() {
  const Rappel& statut = rappels_.sur_statut;
  std::string modele = this->modele();
  if (modele == "parakeet") {
    try {
      hote::Objet charge = avec_suivi_telechargement([] { return parakeet_partage(); }, statut,
                                                     "Chargement de la transcription…",
                                                     "de la transcription", TAILLE_PARAKEET_MO);
      {
        std::lock_guard garde(verrou_modele_);
        parakeet_ = std::move(charge);
      }
      changer(Reconnaisseur::Etat::pret);
      statut("Transcription prête");
      return true;
    } catch (...) {
      signaler_echec("parakeet", ECHEC_PARAKEET, std::current_exception());
      modele = "small";
      {
        std::lock_guard garde(verrou_);
        modele_ = modele;
      }
      changer(Reconnaisseur::Etat::chargement, std::string(RAISON_PARAKEET));
      statut("Transcription rapide indisponible : Whisper prend le relais");
    }
  }
  try {
    hote::Objet charge =
        avec_suivi_telechargement([&modele] { return whisper_partage(modele); }, statut,
                                  "Chargement de Whisper (" + modele + ")…");
    {
      std::lock_guard garde(verrou_modele_);
      whisper_ = std::move(charge);
    }
    changer(Reconnaisseur::Etat::pret, reconnaisseur().raison);
    statut("Whisper prêt");
    return true;
  } catch (...) {
    hote::trace::imprimer(std::current_exception());
    changer(Reconnaisseur::Etat::indisponible, std::string(RAISON_WHISPER));
    try {
      statut(std::string(textes::ECHEC_WHISPER));
    } catch (...) {
      hote::trace::imprimer(std::current_exception());
    }
    return false;
  }
}

void Transcription::changer(Reconnaisseur::Etat etat, std::string raison) {
  Reconnaisseur nouveau;
  {
    std::lock_guard garde(verrou_);
    etat_ = etat;
    raison_ = std::move(raison);
    nouveau = {etat_, modele_, raison_};
  }
  if (!rappels_.sur_reconnaisseur) return;
  try {
    rappels_.sur_reconnaisseur(nouveau);
  } catch (...) {
    hote::trace::imprimer(std::current_exception());
  }
}

void Transcription::servir(Travail travail) {
  try {
    if (travail.genre == Genre::final) {
      finie_ = travail.phrase;
      const std::pair cle{travail.phrase, travail.version};
      const std::string texte =
          cle_anticipation_ == cle ? texte_anticipation_ : ecouter(std::move(travail.audio));
      if (!texte.empty()) rappeler(rappels_.sur_texte, texte);
      return;
    }
    if (travail.phrase <= finie_) return;  // already final
    const std::string texte = ecouter(std::move(travail.audio));
    if (travail.genre == Genre::anticipe) {
      cle_anticipation_ = std::pair{travail.phrase, travail.version};
      texte_anticipation_ = texte;
      if (!texte.empty()) rappeler(rappels_.sur_anticipation, texte);
      return;
    }
    if (!texte.empty()) rappeler(rappels_.sur_partiel, texte);
  } catch (...) {
    signaler("transcription", std::current_exception());
  }
}

std::string Transcription::ecouter(std::vector<float> audio) {
  const bool courte = audio.size() <= ECHANTILLONS_PARTIEL;
  const socle::Instant debut = socle::Horloge::maintenant();
  std::string texte = transcrire(std::move(audio));
  if (courte) duree_courte_ = socle::Horloge::maintenant() - debut;
  return texte;
}

void Transcription::rappeler(const Rappel& rappel, const std::string& texte) const {
  if (rappel) rappel(texte);
}

std::string Transcription::transcrire(std::vector<float> audio) const {
  hote::Objet parakeet;
  hote::Objet whisper;
  {
    std::lock_guard garde(verrou_modele_);
    parakeet = parakeet_;
    whisper = whisper_;
  }
  std::string vocabulaire;
  std::vector<std::string> noms;
  std::vector<std::string> stricts;
  int faisceau = 1;
  {
    std::lock_guard garde(verrou_);
    vocabulaire = vocabulaire_;
    noms = noms_;
    stricts = stricts_;
    faisceau = beam_;
  }
  const std::vector<float> echantillons = avec_gain(std::move(audio));
  std::string brut;
  if (!parakeet.vide()) {
    brut = std::string(socle::rogner(hote::onnx_asr::reconnaitre(parakeet, echantillons, TAUX)));
  } else if (!whisper.vide()) {
    hote::whisper::Options options{
        "fr", faisceau, true, vocabulaire, false, jetons_max(echantillons.size()), true};
    brut = ecouter_whisper(whisper, echantillons, options);
    // Whisper sometimes gives its prompt back in place of what was said, most often on speech
    // that starts mid-sentence (an utterance cut at its longest): heard again without it.
    if (echo_de_l_amorce(brut, vocabulaire)) {
      options.amorce.reset();
      brut = ecouter_whisper(whisper, echantillons, options);
    }
  } else {
    throw std::logic_error("Aucun modèle de transcription n'est chargé.");
  }
  return nettoyer(brut, {vocabulaire, noms, stricts, parakeet.vide()});
}

std::string Transcription::modele() const {
  std::lock_guard garde(verrou_);
  return modele_;
}
Reconnaisseur Transcription::reconnaisseur() const {
  std::lock_guard garde(verrou_);
  return {etat_, modele_, raison_};
}
std::string Transcription::vocabulaire() const {
  std::lock_guard garde(verrou_);
  return vocabulaire_;
}
void Transcription::vocabulaire(std::string valeur) {
  std::lock_guard garde(verrou_);
  vocabulaire_ = std::move(valeur);
}
std::vector<std::string> Transcription::noms() const {
  std::lock_guard garde(verrou_);
  return noms_;
}
void Transcription::noms(std::vector<std::string> valeur) {
  std::lock_guard garde(verrou_);
  noms_ = std::move(valeur);
}
std::vector<std::string> Transcription::stricts() const {
  std::lock_guard garde(verrou_);
  return stricts_;
}
void Transcription::stricts(std::vector<std::string> valeur) {
  std::lock_guard garde(verrou_);
  stricts_ = std::move(valeur);
}
int Transcription::beam() const {
  std::lock_guard garde(verrou_);
  return beam_;
}
void Transcription::beam(int valeur) {
  std::lock_guard garde(verrou_);
  beam_ = valeur;
}
std::size_t Transcription::en_attente() const {
  std::lock_guard garde(verrou_);
  return file_.size() + (partiel_ ? 1 : 0);
}

}  // namespace copilote::parole
