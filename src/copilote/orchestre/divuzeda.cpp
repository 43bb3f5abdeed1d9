#include "copilote/orchestre/divuzeda.hpp"

#include <condition_variable>
#include <stdexcept>

#include "beta/evenement.hpp"
#include "beta/usage.hpp"
#include "copilote/chemins.hpp"
#include "hote/environnement.hpp"
#include "merlune/voix.hpp"
#include "moteurs/config.hpp"
#include "moteurs/usage.hpp"
#include "socle/horloge.hpp"

namespace copilote {
namespace {

/// The orchestrators alive, for the module's exit hook. Leaked: the hook may run late.
std::mutex& verrou_vivants() {
  static auto* verrou = new std::mutex;
  return *verrou;
}
std::vector<Divuzeda*>& vivants() {
  static auto* liste = new std::vector<Divuzeda*>;
  return *liste;
}

/// The mode of this run: the command line's, else the one last chosen, else "commercial".
std::string cle_du_mode(const Arguments& arguments, const Reglages& reglages) {
  if (arguments.mode && !arguments.mode->empty()) {
    if (mode(*arguments.mode) == nullptr)
      throw std::invalid_argument("Mode inconnu : « " + *arguments.mode + " ».");
    return *arguments.mode;
  }
  // The settings file is the user's to edit: a key that is no mode is ignored.
  const std::string choisi = reglages.texte("mode");
  return mode(choisi) != nullptr ? choisi : std::string("commercial");
}

/// The recogniser of both sides: Parakeet unless the environment or the settings say otherwise.
std::string modele_de_transcription(const Arguments& arguments, const Reglages& reglages) {
  std::string moteur = hote::environnement::variable("TAVELUNE_TRANSCRIPTION").value_or("");
  if (moteur.empty()) moteur = reglages.texte("transcription", "parakeet");
  return moteur == "parakeet" ? moteur : arguments.whisper;
}

/// The compatible service's settings as they stand now. The bridge configures the engines
/// again whenever it changes them.
moteurs::LectureCompatibles compatibles_de(const Reglages& reglages) {
  const socle::Json compatible = reglages.valeur("compatible");
  if (!vrai(compatible)) return {};
  moteurs::ParametresCompatibles parametres;
  if (compatible.is_object()) {
    if (auto url = compatible.find("url"); url != compatible.end() && url->is_string())
      parametres.url = url->get<std::string>();
    if (auto m = compatible.find("modele"); m != compatible.end() && m->is_string())
      parametres.modele = m->get<std::string>();
  }
  return [parametres] { return parametres; };
}

}  // namespace

/// Lets the callbacks that other threads may hold, and call after this object is gone, reach it
/// only while it lives.
class Divuzeda::GardeDeVie {
 public:
  explicit GardeDeVie(Divuzeda* cible) : cible_(cible) {}

  template <class Appel>
  void si_vivant(Appel&& appel) {
    Divuzeda* cible = nullptr;
    {
      std::lock_guard garde(verrou_);
      if (cible_ == nullptr) return;
      cible = cible_;
      ++en_cours_;
    }
    const Sortie sortie{*this};
    appel(*cible);
  }

  /// From now on nothing reaches the object; waits for the calls under way.
  void couper() {
    std::unique_lock verrou(verrou_);
    cible_ = nullptr;
    fini_.wait(verrou, [this] { return en_cours_ == 0; });
  }

 private:
  struct Sortie {
    GardeDeVie& garde;
    ~Sortie() {
      std::lock_guard verrou(garde.verrou_);
      if (--garde.en_cours_ == 0) garde.fini_.notify_all();
    }
  };

  std::mutex verrou_;
  std::condition_variable fini_;
  Divuzeda* cible_;
  int en_cours_ = 0;
};

Divuzeda::Divuzeda(Arguments arguments)
    : arguments_(std::move(arguments)), vie_(std::make_shared<GardeDeVie>(this)) {
  try {
    construire();
  } catch (...) {
    vie_->couper();
    throw;
  }
  std::lock_guard garde(verrou_vivants());
  vivants().push_back(this);
}

void Divuzeda::construire() {
  const Chemins& c = chemins();
  reglages_.charger(c.prefs);

  const bool installation = !reglages_.booleen("id_stats", false);
  if (installation) {
    reglages_.changer("id_stats", beta::nouvel_identifiant());
    reglages_.enregistrer();
  }
  stats_permises_ =
      c.emballe || hote::environnement::variable("TAVELUNE_STATS").value_or("") == "1";
  beta::demarrer(reglages_.texte("id_stats"),
                 reglages_.booleen("statistiques", true) && stats_permises_, VERSION);
  if (installation) beta::noter("installation");
  ouverture_ = socle::Horloge::secondes();

  const std::string cle = cle_du_mode(arguments_, reglages_);
  arguments_.mode = cle;
  configurer_moteur();
  moteurs::suivre_usage([vie = vie_](const socle::Json& conso) {
    vie->si_vivant([&](Divuzeda& d) { d.usage(conso); });
  });
  const auto statut = statut_garde();
  connaissance_.publier(std::make_shared<const ModeCourant>(
      charger_mode(cle, reglages_, arguments_.connaissances, statut)));
  merlune::charger(c.donnees / "voix", statut);

  std::filesystem::create_directories(c.appels);
  echange_.commencer(socle::Horloge::date());
  souffleur_ = std::make_unique<Souffleur>(
      arguments_.claude, arguments_.effort, consignes(), *mode(cle),
      [this](Paire paire) { evenements_.mettre(std::move(paire)); },
      [this] {
        // Worked out and queued in one go beside listening's switch, so that a status of
        // listening gone off meanwhile is never followed by an older ready one.
        std::lock_guard serie(etat_.activation);
        sur_statut(statut_ecoute());
      });

  const std::string modele = modele_de_transcription(arguments_, reglages_);
  const auto vers_file = [this](Evenement genre) {
    return [this, genre](const std::string& texte) { evenements_.mettre(genre, texte); };
  };
  const auto rien = [](const std::string&) {};
  // Each worker tells of its own; the page is sent both sides at once, the last told last.
  const auto reconnaisseur = [this](const parole::Reconnaisseur&) {
    std::lock_guard garde(verrou_transcription_);
    evenements_.mettre(Evenement::transcription, etat_transcription());
  };
  transcription_ = std::make_unique<parole::Transcription>(
      modele,
      parole::Transcription::Rappels{vers_file(Evenement::client), vers_file(Evenement::partiel),
                                     statut, vers_file(Evenement::anticipation), reconnaisseur});
  ecoute_ = std::make_unique<parole::Ecoute>(
      [this](parole::Genre genre, std::int64_t phrase, std::int64_t version,
             std::vector<float> audio) {
        transcription_->soumettre(genre, phrase, version, std::move(audio));
      },
      statut);
  transcription_moi_ = std::make_unique<parole::Transcription>(
      modele,
      parole::Transcription::Rappels{vers_file(Evenement::moi), rien, rien, {}, reconnaisseur});
  transcription_moi_->beam(5);
  micro_ = std::make_unique<parole::Ecoute>(
      [this](parole::Genre genre, std::int64_t phrase, std::int64_t version,
             std::vector<float> audio) {
        transcription_moi_->soumettre(genre, phrase, version, std::move(audio));
      },
      rien, "micro");
  const std::string micro_nom = reglages_.texte("micro_nom");
  micro_->micro_voulu(micro_nom.empty() ? std::nullopt : std::optional(micro_nom));
  donner_vocabulaire();
  ecoute_->actif = false;
  micro_->actif = false;
  micro_->suspendre();  // in standby until listening goes on
  etat_.derniere_parole = socle::Horloge::secondes();
}

Divuzeda::~Divuzeda() {
  // Its threads may need the interpreter to end, and so may the exit hook, which holds the
  // list of the living while it stops them.
  hote::SansGil sans_gil;
  {
    std::lock_guard garde(verrou_vivants());
    std::erase(vivants(), this);
  }
  arreter();
  vie_->couper();
}

void Divuzeda::sur_statut(const std::string& texte) {
  evenements_.mettre(Evenement::statut, texte);
}

std::function<void(const std::string&)> Divuzeda::statut_garde() const {
  return [vie = vie_](const std::string& texte) {
    vie->si_vivant([&](Divuzeda& d) { d.sur_statut(texte); });
  };
}

Arguments Divuzeda::arguments() const {
  std::lock_guard garde(verrou_arguments_);
  return arguments_;
}

void Divuzeda::arreter() {
  arret_.request_stop();
  std::vector<socle::Fil> fils;
  {
    std::lock_guard garde(verrou_fils_);
    fils.swap(fils_);
  }
  for (socle::Fil& fil : fils) fil.arreter();
  {
    // The start-up thread is the toolkit's: it is let leave before anything it uses goes.
    std::unique_lock verrou(verrou_fils_);
    demarrage_fini_.wait(verrou, [this] { return demarrage_ != Demarrage::en_cours; });
  }
  minuteur_.arreter();
  if (souffleur_) souffleur_->arreter();
  for (auto* ecoute : {ecoute_.get(), micro_.get()})
    if (ecoute != nullptr) ecoute->arreter();
  for (auto* transcription : {transcription_.get(), transcription_moi_.get()})
    if (transcription != nullptr) transcription->arreter();
  if (auto r = rapprocheur()) r->arreter();
}

void Divuzeda::configurer_moteur() {
  moteurs::configurer(reglages_.texte("moteur", "claude_code"), chemins().cache,
                      compatibles_de(reglages_));
}

bool Divuzeda::stats_permises() const {
  return stats_permises_;
}

double Divuzeda::ouverture() const {
  return ouverture_;
}

void arreter_orchestres() {
  std::lock_guard garde(verrou_vivants());
  for (Divuzeda* divuzeda : vivants()) divuzeda->arreter();
}

}  // namespace copilote
