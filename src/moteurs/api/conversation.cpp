#include "moteurs/api/conversation.hpp"

#include <mutex>
#include <utility>

#include "socle/texte.hpp"

namespace moteurs {
namespace {

// What the history keeps of an answer that says nothing, the word the prompter looks for.
constexpr std::string_view RIEN = "RIEN";

class Tour final : public Flux {
 public:
  Tour(std::shared_ptr<Historique> historique, std::string message, RequeteTour requete)
      : historique_(std::move(historique)),
        message_(std::move(message)),
        requete_(std::move(requete)) {}

  std::optional<Morceau> suivant() override {
    Flux* requete = nullptr;
    {
      std::lock_guard garde(verrou_);
      if (fini_) return std::nullopt;
      if (arrete_) {
        // Cut between two pieces: taken back here, by its reader, since whoever cut it may
        // hold it past the next turn.
        fini_ = true;
        if (requete_en_cours_) retirer_question();
        throw ErreurMoteur(ARRETE);
      }
      if (!requete_en_cours_) {
        historique_->push_back({"user", std::move(message_)});
        rang_ = historique_->size() - 1;
        requete_en_cours_ = requete_(*historique_);
      }
      requete = requete_en_cours_.get();
    }
    try {
      if (auto morceau = requete->suivant()) return morceau;
    } catch (...) {
      std::lock_guard garde(verrou_);
      fini_ = true;
      // A turn cut on purpose is taken back: left there, its question would stand unanswered
      // before the next one, which some services refuse.
      if (arrete_) retirer_question();
      throw;
    }
    const auto texte = requete->valeur_finale();
    const std::string_view garde_texte = socle::rogner(texte ? *texte : std::string_view());
    historique_->push_back({"assistant", std::string(garde_texte.empty() ? RIEN : garde_texte)});
    raccourcir(*historique_);
    std::lock_guard garde(verrou_);
    fini_ = true;
    return std::nullopt;
  }

  void interrompre() override {
    Flux* requete = nullptr;
    {
      std::lock_guard garde(verrou_);
      arrete_ = true;
      if (!fini_) requete = requete_en_cours_.get();
    }
    // Outside the lock: cutting takes the GIL, which a caller of ours may hold.
    if (requete) requete->interrompre();
  }

  ~Tour() override {
    // Dropped before its end: the same as cut.
    if (requete_en_cours_ && !fini_) retirer_question();
  }

 private:
  // Only while it is still the last message: a later turn may have followed it.
  void retirer_question() {
    if (historique_->size() == rang_ + 1) historique_->pop_back();
  }

  std::shared_ptr<Historique> historique_;
  std::string message_;
  RequeteTour requete_;
  std::mutex verrou_;
  std::unique_ptr<Flux> requete_en_cours_;
  std::size_t rang_ = 0;  ///< where its user message stands in the history
  bool arrete_ = false;
  bool fini_ = false;
};

}  // namespace

void raccourcir(Historique& historique) {
  if (historique.size() <= HISTORIQUE_MAX) return;
  historique.erase(historique.begin(),
                   historique.end() - static_cast<std::ptrdiff_t>(HISTORIQUE_MAX / 2));
}

std::unique_ptr<Flux> tour(std::shared_ptr<Historique> historique, std::string message,
                           RequeteTour requete) {
  return std::make_unique<Tour>(std::move(historique), std::move(message), std::move(requete));
}

}  // namespace moteurs
