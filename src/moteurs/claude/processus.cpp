/*
 * Passes bytes between a child process and one consumer through a worker thread. The consumer
 * leaves input, or a request for output, in members guarded by `verrou_` and waits on
 * `changement_`; the thread does the blocking write or read with that lock released, stores the
 * outcome and notifies. A registry with its own lock lets the exit hook stop the runs it holds and
 * refuse later ones.
 */
#include "moteurs/claude/processus.hpp"

#include <set>
#include <utility>

#include "moteurs/claude/route.hpp"
#include "moteurs/flux.hpp"

namespace moteurs::claude {
namespace {

constexpr std::size_t TAILLE_LECTURE = 64 * 1024;

// The pointers are not owned: a run enters at the end of its constructor and leaves in its
// destructor, both under `verrou`. `ferme` is never reset.
struct Registre {
  std::mutex verrou;
  std::set<Processus*> processus;
  bool ferme = false;
};

Registre& registre() {
  static Registre etat;
  return etat;
}

bool registre_ferme() {
  auto& etat = registre();
  std::lock_guard garde(etat.verrou);
  return etat.ferme;
}

hote::Enfant::Lancement lancement(std::vector<std::string> commande,
                                  std::optional<std::filesystem::path> dossier) {
  if (registre_ferme()) throw ErreurMoteur(ARRETE);
  return {std::move(commande), std::move(dossier), route().drapeaux_caches};
}

}  // namespace

// `fil_` is the last member, so the child and the state the thread uses exist before it starts.
Processus::Processus(std::vector<std::string> commande,
                     std::optional<std::filesystem::path> dossier)
    : enfant_(std::make_unique<hote::Enfant>(lancement(std::move(commande), std::move(dossier)))),
      fil_("lecture de Claude Code", [this](std::stop_token arret) { travailler(arret); }) {
  auto& etat = registre();
  std::lock_guard garde(etat.verrou);
  // The exit hook ran meanwhile: the members' destructors stop this run as the failure leaves.
  if (etat.ferme) throw ErreurMoteur(ARRETE);
  etat.processus.insert(this);
}

Processus::~Processus() {
  // The thread and the exit hook may need the GIL: a holder of the GIL must not wait for them.
  std::optional<hote::SansGil> sans_gil;
  if (!hote::interpreteur_en_arret()) sans_gil.emplace();
  {
    // Leaving the registry comes first: this waits for an exit hook at work, and afterwards the
    // hook cannot reach a dying run.
    auto& etat = registre();
    std::lock_guard garde(etat.verrou);
    etat.processus.erase(this);
  }
  // The child is stopped before the join because the thread may be blocked reading or writing it,
  // and freed after because the thread uses it.
  arreter();
  fil_.arreter();
  enfant_.reset();
}

void Processus::transmettre(std::string octets, bool puis_fermer) {
  std::lock_guard garde(verrou_);
  a_transmettre_ = std::move(octets);
  fermer_apres_ = puis_fermer;
  transmis_ = false;
  echec_transmission_ = nullptr;
  changement_.notify_all();
}

std::exception_ptr Processus::attendre_transmission(socle::Instant echeance) {
  std::unique_lock verrou(verrou_);
  // A stopped child still gets its writing tried: the system's refusal is the answer.
  attendre(verrou, echeance, [&] { return transmis_ || travail_fini_; });
  if (!transmis_) throw ErreurMoteur(ARRETE);
  // Handed over, not kept: the failure may hold what holds this run.
  return std::exchange(echec_transmission_, nullptr);
}

std::optional<std::string> Processus::ligne(socle::Instant echeance) {
  std::unique_lock verrou(verrou_);
  while (true) {
    // Tested before the buffer, so lines already read are not handed out once the run is stopped.
    if (arrete_) throw ErreurMoteur(ARRETE);
    if (const auto fin = tampon_.find('\n', examine_); fin != std::string::npos) {
      std::string ligne = tampon_.substr(0, fin);
      tampon_.erase(0, fin + 1);
      examine_ = 0;
      return ligne;
    }
    // With "ab" buffered, the next search starts at 2; once "c\nd" is added it finds the line feed
    // at 3, returns "abc" and keeps "d".
    examine_ = tampon_.size();
    if (sortie_finie_) {
      if (tampon_.empty()) return std::nullopt;
      std::string derniere = std::move(tampon_);
      tampon_.clear();
      examine_ = 0;
      return derniere;
    }
    demande_ = true;
    changement_.notify_all();
    attendre(verrou, echeance, [&] { return arrete_ || !demande_; });
  }
}

void Processus::attendre(std::unique_lock<std::mutex>& verrou, socle::Instant echeance,
                         const std::function<bool()>& condition) {
  if (socle::Horloge::attendre(changement_, verrou, echeance, {}, condition)) return;
  // `arreter` takes this same mutex, which is not recursive.
  verrou.unlock();
  arreter();
  throw ErreurMoteur(ARRETE);
}

void Processus::arreter() {
  {
    std::lock_guard garde(verrou_);
    arrete_ = true;
    changement_.notify_all();
  }
  try {
    enfant_->arreter();
  } catch (const std::exception&) {
    // A child that cannot be waited for is past our reach.
  }
}

bool Processus::vivant() {
  {
    std::lock_guard garde(verrou_);
    if (arrete_) return false;
  }
  try {
    return !enfant_->termine();
  } catch (const std::exception&) {
    return false;
  }
}

void Processus::arreter_tout() {
  auto& etat = registre();
  // Held to the end, so no destructor can complete while its run is being stopped and joined.
  std::lock_guard garde(etat.verrou);
  etat.ferme = true;
  for (Processus* processus : etat.processus) {
    processus->arreter();
    processus->fil_.arreter();
  }
}

void Processus::travailler(std::stop_token arret) {
  std::unique_lock verrou(verrou_);
  while (true) {
    changement_.wait(verrou, arret,
                     [&] { return a_transmettre_.has_value() || (demande_ && !sortie_finie_); });
    if (arret.stop_requested()) {
      travail_fini_ = true;
      changement_.notify_all();
      return;
    }
    if (a_transmettre_) {
      const std::string octets = std::move(*a_transmettre_);
      // Moving from an optional does not empty it: without the reset the thread would transmit
      // again.
      a_transmettre_.reset();
      const bool fermer = fermer_apres_;
      verrou.unlock();
      std::exception_ptr echec;
      try {
        if (!octets.empty()) enfant_->ecrire(octets);
      } catch (...) {
        echec = std::current_exception();
      }
      // Closing is tried even after a failed write, and the first failure is the one kept.
      if (fermer) {
        try {
          enfant_->fermer_entree();
        } catch (...) {
          if (!echec) echec = std::current_exception();
        }
      }
      verrou.lock();
      echec_transmission_ = echec;
      transmis_ = true;
    } else {
      verrou.unlock();
      std::string morceau;
      try {
        morceau = enfant_->lire(TAILLE_LECTURE);
      } catch (...) {
        // An output that cannot be read any more has ended.
      }
      verrou.lock();
      if (morceau.empty())
        sortie_finie_ = true;
      else
        tampon_ += morceau;
      // Cleared at the end of the output too, so that the consumer wakes and sees `sortie_finie_`.
      demande_ = false;
    }
    changement_.notify_all();
  }
}

}  // namespace moteurs::claude
