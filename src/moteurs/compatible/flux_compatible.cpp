/*
 * Streams a chat answer from an HTTP service and hands it on one text piece at a time. The first
 * `suivant` reads the destination and posts the request; each call then pulls blocks of the body,
 * cuts them into lines and parses the `data:` ones until one yields text. Usage and the whole text
 * are gathered on the way, and published only at a normal end. A failure ends the stream and
 * leaves through `traduire`. `interrompre` may come from another thread, so the two flags and the
 * client's creation are guarded by `verrou_`.
 */
#include "moteurs/compatible/flux_compatible.hpp"

#include <chrono>
#include <mutex>
#include <utility>

#include "hote/http.hpp"
#include "moteurs/api/cle_masquee.hpp"
#include "moteurs/compatible/requetes.hpp"
#include "moteurs/saisie.hpp"
#include "moteurs/usage.hpp"
#include "socle/texte.hpp"

namespace moteurs {
namespace {

using namespace std::chrono_literals;

constexpr const char* NON_CONFIGUREE = "IA non configurée : ouvre Réglages > Connexion à l'IA.";
// No space is included because it is optional after the colon: the payload is trimmed, so
// "data:{}" and "data: {}" read alike.
constexpr std::string_view DONNEES = "data:";
constexpr std::string_view FIN = "[DONE]";
// A service that never ends a line would otherwise fill the memory before any time-out.
constexpr std::size_t LIGNE_MAX = 8u << 20;
// Each request opens its own connection. Redirects are not followed, and the environment's
// proxies are not used: the transcript and the key go to the address the user gave, only.
// A stream that brings nothing for 20 s has stalled: the user is told rather than left waiting.
const hote::ClientHttp::Options DELAIS{10s, 20s, false};

// The lines of a body, split on line feeds only: a U+2028 inside an answer is no line end.
class Lignes {
 public:
  // Lines already handed out are erased here, once per block, rather than at each line.
  void ajouter(std::string_view octets) {
    if (debut_ > 0) {
      tampon_.erase(0, debut_);
      debut_ = 0;
    }
    tampon_ += octets;
    // A large buffer that holds a line feed passes, since `suivante` can still take lines from it.
    if (tampon_.size() > LIGNE_MAX && tampon_.find('\n') == std::string::npos)
      throw ErreurMoteur("Le service d'IA envoie une ligne sans fin.");
  }
  /// The next whole line; at the end of the body, the last one even without its line feed.
  std::optional<std::string> suivante(bool fin_du_corps) {
    const auto position = tampon_.find('\n', debut_);
    if (position == std::string::npos) {
      // None means that more bytes are needed, or, at the end of the body, that nothing is left.
      if (!fin_du_corps || debut_ >= tampon_.size()) return std::nullopt;
      std::string reste = tampon_.substr(debut_);
      debut_ = tampon_.size();
      return reste;
    }
    std::string ligne = tampon_.substr(debut_, position - debut_);
    debut_ = position + 1;
    return ligne;
  }

 private:
  std::string tampon_;
  std::size_t debut_ = 0;
};

// Null, false, 0, [] and {} count as false, so an `error` member with one of these values does not
// fail the stream.
bool vrai(const socle::Json& valeur) {
  switch (valeur.type()) {
    case socle::Json::value_t::null:
      return false;
    case socle::Json::value_t::boolean:
      return valeur.get<bool>();
    case socle::Json::value_t::number_integer:
    case socle::Json::value_t::number_unsigned:
    case socle::Json::value_t::number_float:
      return valeur.get<double>() != 0;
    default:
      return !valeur.empty();
  }
}

// The pointer leads into `objet` and lives no longer than it. A value that is not an object gives
// null, as a missing member does, so lookups can be chained on whatever the service sent.
const socle::Json* membre(const socle::Json& objet, std::string_view nom) {
  if (!objet.is_object()) return nullptr;
  const auto trouve = objet.find(nom);
  return trouve == objet.end() ? nullptr : &*trouve;
}

// A missing or non-numeric count is 0, and a fraction is cut: 12.7 gives 12.
long long entier(const socle::Json* valeur) {
  if (valeur == nullptr || !valeur->is_number()) return 0;
  return valeur->is_number_float() ? static_cast<long long>(valeur->get<double>())
                                   : valeur->get<long long>();
}

// The cached tokens are taken out of the prompt's count so that they are not counted twice: 1000
// prompt tokens with 800 cached give 200 and 800.
Compteurs usage_de(const socle::Json& usage) {
  const socle::Json* details = membre(usage, "prompt_tokens_details");
  const long long lus = details ? entier(membre(*details, "cached_tokens")) : 0;
  return {entier(membre(usage, "prompt_tokens")) - lus, entier(membre(usage, "completion_tokens")),
          0, lus, 0};
}

// The service's own text is never quoted: it may be a whole HTML page, or echo the key.
std::string message_du_service(long long statut) {
  return "Le service d'IA a répondu " + std::to_string(statut) + ". " +
         phrase_du_statut(statut).value_or("Réessaie dans un instant.");
}

// An `error` member inside a stream: its numeric code, else a limit told by its text, else an
// error with no status.
[[noreturn]] void echouer_dans_le_flux(const socle::Json& erreur) {
  long long code = 0;
  std::string texte;
  if (const auto* valeur = membre(erreur, "code")) {
    if (valeur->is_number_integer() || valeur->is_number_unsigned()) {
      code = valeur->get<long long>();
    } else if (valeur->is_string()) {
      const auto& chiffres = valeur->get_ref<const std::string&>();
      // Digits only, and at most nine of them, so `stoll` can neither throw nor overflow: "429"
      // gives 429, while "rate_limit_exceeded" leaves the code at 0.
      if (!chiffres.empty() && chiffres.size() < 10 &&
          chiffres.find_first_not_of("0123456789") == std::string::npos)
        code = std::stoll(chiffres);
    }
  }
  if (erreur.is_string()) {
    texte = erreur.get<std::string>();
  } else if (const auto* message = membre(erreur, "message"); message && message->is_string()) {
    texte = message->get<std::string>();
  } else {
    // Any other shape is searched whole, as JSON. This text only serves to recognise a limit and
    // is not shown.
    texte = socle::ecrire_json(erreur, {.ascii = false});
  }
  const std::string bas = socle::minuscules(texte);
  // A code of 400 or more is kept as it is. With the code "rate_limit_exceeded" and the message
  // "Quota reached", the code is 0 here and "quota" makes it 429.
  if (code < 400 &&
      (bas.find("rate limit") != std::string::npos || bas.find("rate_limit") != std::string::npos ||
       bas.find("quota") != std::string::npos))
    code = 429;
  if (code >= 400 && code <= 599) throw ErreurMoteur(message_du_service(code));
  throw ErreurMoteur(
      "Le service d'IA a signalé une erreur pendant sa réponse. Réessaie dans un "
      "instant.");
}

class FluxCompatible final : public Flux {
 public:
  FluxCompatible(LectureDestination destination, Historique messages, std::string fonction)
      : lecture_(std::move(destination)),
        messages_(std::move(messages)),
        fonction_(std::move(fonction)) {}

  std::optional<Morceau> suivant() override {
    {
      std::lock_guard garde(verrou_);
      // The end is tested before the stop: interrupting a finished stream changes nothing, and a
      // call after a failure gives none instead of a second error.
      if (fini_) return std::nullopt;
      if (arrete_) throw ErreurMoteur(ARRETE);
    }
    try {
      // No client means that the request has not been made. A failure before its creation is not
      // retried, since the handler below sets `fini_`.
      if (!client_) commencer();
      return lire();
    } catch (...) {
      reponse_.reset();
      {
        std::lock_guard garde(verrou_);
        fini_ = true;
      }
      traduire(std::current_exception());
    }
  }

  // None until the answer has ended normally, and still none after a failure or a stop.
  std::optional<std::string> valeur_finale() const override { return final_; }

  void interrompre() override {
    hote::ClientHttp* client = nullptr;
    {
      std::lock_guard garde(verrou_);
      arrete_ = true;
      // The client is never replaced or released before this object goes, so the pointer stays
      // valid once the lock is dropped. With no client yet, the flag alone stops `commencer`.
      if (!fini_) client = client_.get();
    }
    // Outside the lock: cutting takes the GIL, which a caller of ours may hold.
    if (client) client->couper();
  }

 private:
  void commencer() {
    destination_ = lecture_();
    adresse_ = adresse_de_base(destination_.url);
    if (adresse_.empty() || destination_.modele.empty()) throw ErreurMoteur(NON_CONFIGUREE);
    // The address is checked before the key is put into headers and before a client exists.
    verifier_adresse(adresse_);
    const hote::Entetes avec_cle = entetes(destination_.cle);
    {
      // Testing the flag and creating the client under one lock leaves no gap: a stop either comes
      // first and prevents the client, or finds it and cuts it.
      std::lock_guard garde(verrou_);
      if (arrete_) throw ErreurMoteur(ARRETE);  // ended before its client could be cut
      client_ = std::make_unique<hote::ClientHttp>(DELAIS);
    }
    // An explicit array, so that an empty history is sent as [] and not as null.
    socle::Json corps = {{"model", destination_.modele}, {"messages", socle::Json::array()}};
    for (const auto& message : messages_)
      corps["messages"].push_back({{"role", message.role}, {"content", message.contenu}});
    corps["stream"] = true;
    reponse_ = client_->poster_en_flux(adresse_ + "/chat/completions", avec_cle, corps);
    const int statut = reponse_->statut();
    if (statut < 200 || statut > 299) throw ErreurMoteur(message_du_service(statut));
  }

  std::optional<Morceau> lire() {
    while (reponse_) {
      auto ligne = lignes_.suivante(fin_du_corps_);
      if (!ligne) {
        // The end of the body is noted first and acted on at the next turn, so a last line without
        // its line feed is still read. A body that ends without the end marker finishes the same
        // way as one that has it.
        if (fin_du_corps_) break;
        if (auto octets = reponse_->lire())
          lignes_.ajouter(*octets);
        else
          fin_du_corps_ = true;
        continue;
      }
      // Converted by whole line, not by block: a character split between two blocks is complete
      // again by now.
      const std::string texte = socle::utf8_tolerant(*ligne);
      if (!socle::commence_par(texte, DONNEES)) continue;
      const std::string_view charge = socle::rogner(std::string_view(texte).substr(DONNEES.size()));
      if (charge == FIN) break;
      // An event without text, such as one with only a role or usage, gives no piece, and reading
      // goes on.
      if (auto morceau = morceau_de(socle::lire_json(charge))) return morceau;
    }
    reponse_.reset();
    {
      std::lock_guard garde(verrou_);
      // A stop that arrives as the body ends still wins: no usage is reported and no final value
      // is set.
      if (arrete_) throw ErreurMoteur(ARRETE);
    }
    signaler_compatible(fonction_, destination_.modele, usage_);
    std::lock_guard garde(verrou_);
    fini_ = true;
    final_ = texte_;
    return std::nullopt;
  }

  std::optional<Morceau> morceau_de(const socle::Json& morceau) {
    if (!morceau.is_object()) throw socle::ErreurJson("morceau de réponse qui n'est pas un objet");
    if (const auto* erreur = membre(morceau, "error"); erreur && vrai(*erreur))
      echouer_dans_le_flux(*erreur);
    // Read before `choices` because a service may send usage in an event whose `choices` is empty,
    // which returns just below. A later usage replaces an earlier one.
    if (const auto* usage = membre(morceau, "usage"); usage && usage->is_object() && vrai(*usage))
      usage_ = usage_de(*usage);
    const socle::Json* choix = membre(morceau, "choices");
    if (!choix || !choix->is_array() || choix->empty()) return std::nullopt;
    const socle::Json* delta = membre(choix->front(), "delta");
    const socle::Json* contenu = delta ? membre(*delta, "content") : nullptr;
    if (!contenu || !contenu->is_string() || contenu->get_ref<const std::string&>().empty())
      return std::nullopt;
    texte_ += contenu->get_ref<const std::string&>();
    return Morceau{Morceau::Genre::texte, contenu->get<std::string>()};
  }

  [[noreturn]] void traduire(std::exception_ptr erreur) {
    {
      std::lock_guard garde(verrou_);
      // Cutting the client can surface as some other failure, so a requested stop is told as
      // ARRETE whatever was caught.
      if (arrete_) throw ErreurMoteur(ARRETE);
    }
    // Rethrown to be sorted by type: what no handler matches, such as an ErreurMoteur or a JSON
    // error, leaves unchanged.
    try {
      std::rethrow_exception(erreur);
    } catch (const hote::ErreurCoupure&) {
      throw ErreurMoteur(ARRETE);
    } catch (const hote::ErreurPython& e) {
      const auto genre = hote::decrire_echec_http(e.exception()).genre;
      if (genre == hote::EchecHttp::Genre::autre) throw;
      throw ErreurMoteur("Service d'IA injoignable (" +
                         masquer_cle(adresse_, destination_.cle.value_or("")) +
                         ") : " + cause_d_echec(genre));
    }
  }

  LectureDestination lecture_;
  Historique messages_;
  std::string fonction_;
  Destination destination_;
  std::string adresse_;
  std::unique_ptr<hote::ClientHttp> client_;
  std::unique_ptr<hote::ReponseEnFlux> reponse_;
  Lignes lignes_;
  bool fin_du_corps_ = false;
  std::string texte_;
  std::optional<Compteurs> usage_;
  std::optional<std::string> final_;

  std::mutex verrou_;  ///< what `interrompre` shares with the reading thread
  bool arrete_ = false;
  bool fini_ = false;
};

}  // namespace

Destination destination_enregistree() {
  auto parametres = compatibles();
  // The key is looked up by address, so this must come before `url` is moved out below.
  auto cle = cle_pour(parametres.url);
  return {std::move(parametres.url), std::move(parametres.modele), std::move(cle)};
}

std::unique_ptr<Flux> flux_compatible(LectureDestination destination, Historique messages,
                                      std::string fonction) {
  return std::make_unique<FluxCompatible>(std::move(destination), std::move(messages),
                                          std::move(fonction));
}

}  // namespace moteurs
