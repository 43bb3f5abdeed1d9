/*
 * Builds usage events, queues them and posts them in batches. A sender thread takes batches from
 * the queue, a flush takes what is left and posts it on a thread of its own, and feedback is
 * posted on the caller's thread. Each post first registers its client with `inscrire`, then
 * `poster` strikes it off and signals, which lets the stop wait for the list to empty and cut what
 * remains. One lock guards this shared state, apart from the atomic switch and the queue. The free
 * functions forward to a single object for the process.
 */
#include "beta/usage.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "beta/file_evenements.hpp"
#include "beta/lot.hpp"
#include "beta/systeme.hpp"
#include "hote/http.hpp"
#include "socle/editeur.hpp"
#include "socle/fil.hpp"
#include "socle/texte.hpp"

namespace beta {
namespace {

constexpr std::size_t LONGUEUR_AVIS = 4000;
constexpr std::size_t LONGUEUR_CONTACT = 200;

// Never changed once published: `demarrer` replaces the whole object, so an event cannot mix the
// identifier of one start with the common properties of another.
struct Contexte {
  std::optional<std::string> identifiant;
  socle::Json communes = socle::Json::object();
};

socle::Json communes(std::string_view version) {
  socle::Json proprietes = socle::Json::object();
  proprietes["version"] = version;
  proprietes["windows"] = version_du_systeme();
  proprietes["$lib"] = "tavelune";
  proprietes["$process_person_profile"] = false;
  return proprietes;
}

class Usage {
 public:
  void demarrer(std::optional<std::string> identifiant, bool actif, std::string_view version);
  // The key is looked at only at this moment; one that is set or emptied later counts from the
  // next call.
  void activer(bool actif) { actif_ = actif && !socle::editeur().cle_projet.empty(); }
  bool actif() const { return actif_; }
  void noter(std::string_view nom, const socle::Json& proprietes, std::string illisible);
  void vider(socle::Duree delai);
  bool envoyer_avis(const socle::Json& note, std::string_view texte, std::string_view contact);
  void arreter();
  EtatUsage etat() const;

 private:
  using Client = std::shared_ptr<hote::ClientHttp>;

  // A post started by a flush, which may outlive the flush's wait.
  struct Vidage {
    socle::Fil fil;
    // Shared with the thread and with the waiting `vider`, because a later flush may remove this
    // entry from the list while the waiter still reads the flag.
    std::shared_ptr<bool> fini = std::make_shared<bool>(false);
  };

  Evenement construire(std::string_view nom, const socle::Json& proprietes) const;
  void envoyer_en_continu(std::stop_token arret);
  /// A client that `arreter` can cut; empty once the module has stopped.
  Client inscrire();
  bool poster(const Client& client, const std::vector<Evenement>& lot);
  /// Starts a flush's post; its flag turns true under verrou_ when it ends. Null when stopped.
  std::shared_ptr<bool> lancer_vidage(std::vector<Evenement> lot);

  std::atomic<bool> actif_{false};
  FileEvenements file_;

  mutable std::mutex verrou_;
  std::condition_variable_any fin_envoi_;
  std::shared_ptr<const Contexte> contexte_ = std::make_shared<Contexte>();
  socle::Fil expediteur_;
  std::list<Vidage> vidages_;
  // The clients of the posts under way. Shared ownership keeps a client alive for `arreter` to cut
  // even if its post ends meanwhile.
  std::vector<Client> envois_;
  // Set when the stop begins, and bars a new sender. It is distinct from `ferme_` because the
  // stop's own last flush must still be able to register a client.
  bool arrete_ = false;
  bool ferme_ = false;  ///< no more posts: set once every post was waited for or cut
};

void Usage::demarrer(std::optional<std::string> identifiant, bool actif, std::string_view version) {
  auto contexte =
      std::make_shared<const Contexte>(Contexte{std::move(identifiant), communes(version)});
  {
    std::lock_guard garde(verrou_);
    contexte_ = std::move(contexte);
  }
  // Comes after the new context is in place, so that events let in by this switch carry it.
  activer(actif);
  std::lock_guard garde(verrou_);
  // A repeated start therefore only refreshes the context and the switch, and a start after the
  // stop brings no thread back.
  if (arrete_ || expediteur_.en_cours()) return;
  expediteur_ = socle::Fil("l'envoi des événements d'usage",
                           [this](std::stop_token arret) { envoyer_en_continu(arret); });
}

Evenement Usage::construire(std::string_view nom, const socle::Json& proprietes) const {
  // Only the pointer is copied under the lock; the event is built outside it, from a context that
  // cannot change.
  std::shared_ptr<const Contexte> contexte;
  {
    std::lock_guard garde(verrou_);
    contexte = contexte_;
  }
  return evenement(nom, contexte->communes, proprietes, contexte->identifiant,
                   socle::Horloge::date());
}

void Usage::noter(std::string_view nom, const socle::Json& proprietes, std::string illisible) {
  if (!actif_) return;
  Evenement nouveau = construire(nom, proprietes);
  nouveau.illisible = std::move(illisible);
  file_.ajouter(std::move(nouveau));
}

void Usage::envoyer_en_continu(std::stop_token arret) {
  while (true) {
    const auto lot = file_.prochain_lot(arret);
    // An empty batch means that the stop was requested, and ends the thread.
    if (lot.empty()) return;
    // The result is ignored: a batch whose post fails is not queued again.
    if (Client client = inscrire()) poster(client, lot);
  }
}

Usage::Client Usage::inscrire() {
  auto client = std::make_shared<hote::ClientHttp>(DELAI_POSTE);
  std::lock_guard garde(verrou_);
  // Test and registration share one locked section with no gap between them: a client is either in
  // the list that `arreter` copies or refused.
  if (ferme_) return nullptr;
  envois_.push_back(client);
  return client;
}

bool Usage::poster(const Client& client, const std::vector<Evenement>& lot) {
  // Relies on `envoyer` raising nothing: the client is struck off whatever the outcome, and
  // `arreter` does not wait for a post that has ended.
  const bool reussi = envoyer(*client, lot);
  {
    std::lock_guard garde(verrou_);
    std::erase(envois_, client);
  }
  fin_envoi_.notify_all();
  return reussi;
}

std::shared_ptr<bool> Usage::lancer_vidage(std::vector<Evenement> lot) {
  // The client is registered here, so that a stop that follows cuts it even if the thread has
  // not begun.
  Client client = inscrire();
  if (!client) return nullptr;
  // Declared before the guard because locals are destroyed in reverse order: the lock goes first,
  // then the threads are joined.
  std::list<Vidage> finis;
  std::lock_guard garde(verrou_);
  // Those that ended are joined outside the lock, when `finis` goes.
  for (auto it = vidages_.begin(); it != vidages_.end();) {
    // Taken before the splice, after which `it` belongs to the other list.
    const auto suivant = std::next(it);
    if (*it->fini) finis.splice(finis.end(), vidages_, it);
    it = suivant;
  }
  Vidage& vidage = vidages_.emplace_back();
  // The thread may start while the lock is still held here; it can only set its flag once this
  // function has let go.
  vidage.fil =
      socle::Fil("le vidage des événements d'usage",
                 [this, client, lot = std::move(lot), fini = vidage.fini](std::stop_token) {
                   poster(client, lot);
                   {
                     std::lock_guard fin(verrou_);
                     *fini = true;
                   }
                   fin_envoi_.notify_all();
                 });
  return vidage.fini;
}

void Usage::vider(socle::Duree delai) {
  // Fixed before anything else, so that taking the events and starting the thread count in the
  // delay.
  const auto echeance = socle::Horloge::maintenant() + delai;
  auto lot = file_.tout_prendre();
  if (lot.empty()) return;
  const auto fini = lancer_vidage(std::move(lot));
  if (!fini) return;
  std::unique_lock garde(verrou_);
  // Waits for this flush's own flag, so posts by the sender or by other flushes do not prolong it.
  socle::Horloge::attendre(fin_envoi_, garde, echeance, {}, [&] { return *fini; });
}

bool Usage::envoyer_avis(const socle::Json& note, std::string_view texte,
                         std::string_view contact) {
  // Tests the key and not `actif_`, since feedback goes out even while events are off.
  if (socle::editeur().cle_projet.empty()) return false;
  socle::Json proprietes = socle::Json::object();
  proprietes["note"] = note;
  proprietes["texte"] = socle::debut(texte, LONGUEUR_AVIS);
  proprietes["contact"] = socle::debut(contact, LONGUEUR_CONTACT);
  const Client client = inscrire();
  return client && poster(client, {construire("avis", proprietes)});
}

void Usage::arreter() {
  const auto echeance = socle::Horloge::maintenant() + DELAI_VIDER;
  {
    std::lock_guard garde(verrou_);
    // Later calls return at once, even if the first is still waiting.
    if (arrete_) return;
    arrete_ = true;
    expediteur_.demander_arret();
  }
  // Comes after the stop request, which leaves the batch being gathered in place for
  // `tout_prendre`.
  if (auto lot = file_.tout_prendre(); !lot.empty()) lancer_vidage(std::move(lot));

  std::vector<Client> a_couper;
  {
    std::unique_lock garde(verrou_);
    // Covers the sender, the flushes and feedback alike, all within the one deadline.
    socle::Horloge::attendre(fin_envoi_, garde, echeance, {}, [&] { return envois_.empty(); });
    // Set in the same locked section as the copy, so no client can register unseen between the
    // two.
    ferme_ = true;
    a_couper = envois_;
  }
  // Done without the lock, which `poster` needs to strike its client off.
  for (const auto& client : a_couper) client->couper();
  a_couper.clear();

  // Nothing starts a thread any more: they can be joined without the lock.
  expediteur_.arreter();
  std::list<Vidage> vidages;
  {
    std::lock_guard garde(verrou_);
    // Swapped out because a thread that is ending takes `verrou_` to set its flag: joining it
    // under the lock would block both.
    vidages.swap(vidages_);
  }
  vidages.clear();
}

EtatUsage Usage::etat() const {
  // The queue is counted before `verrou_` is taken, so the two halves of the state may be a moment
  // apart.
  const auto compte = file_.compter();
  std::lock_guard garde(verrou_);
  return {actif_,         contexte_->identifiant, contexte_->communes, expediteur_.en_cours(),
          compte.en_file, compte.en_lot,          envois_.size()};
}

// Never destroyed: its threads end in the exit hook, before the interpreter goes.
Usage& usage() {
  static auto* unique = new Usage;
  return *unique;
}

}  // namespace

void demarrer(std::optional<std::string> identifiant, bool actif, std::string_view version) {
  usage().demarrer(std::move(identifiant), actif, version);
}
void activer(bool actif) {
  usage().activer(actif);
}
bool actif() {
  return usage().actif();
}

void noter(std::string_view nom, const socle::Json& proprietes, std::string illisible) {
  usage().noter(nom, proprietes, std::move(illisible));
}

void noter_erreur(std::string_view lieu, std::string_view type, std::string_view fonction) {
  socle::Json proprietes = socle::Json::object();
  proprietes["lieu"] = lieu;
  proprietes["type"] = type;
  proprietes["fonction"] = fonction;
  noter("erreur", proprietes);
}

void vider(socle::Duree delai) {
  usage().vider(delai);
}

bool envoyer_avis(const socle::Json& note, std::string_view texte, std::string_view contact) {
  return usage().envoyer_avis(note, texte, contact);
}

void arreter() {
  usage().arreter();
}
EtatUsage etat() {
  return usage().etat();
}

}  // namespace beta
