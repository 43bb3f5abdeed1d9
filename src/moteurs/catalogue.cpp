/*
 * Holds the table of chat services and answers questions from it: the JSON form, the links, and
 * the model to suggest. The functions all read the same static table, built on first use. Its
 * texts are views of string literals, so the views handed out stay valid for the whole run.
 */
#include "moteurs/catalogue.hpp"

#include "socle/texte.hpp"

namespace moteurs {

// Entries are filled by position, so the order of the fields in `Fournisseur` matters. A service
// without preferred models has an empty list, and an absent link or notice is `nullopt`.
const std::vector<Fournisseur>& fournisseurs() {
  static const std::vector<Fournisseur> tous = {
      {"mistral",
       "Mistral (offre gratuite)",
       "https://api.mistral.ai/v1",
       true,
       "https://console.mistral.ai/api-keys",
       {"mistral-small-latest", "mistral-medium-latest", "mistral-large-latest"},
       "Pense à refuser l'entraînement sur tes données (confidentialité, chez Mistral)."},
      {"openai",
       "OpenAI (ChatGPT)",
       "https://api.openai.com/v1",
       true,
       "https://platform.openai.com/api-keys",
       {"gpt-5-mini", "gpt-4.1-mini", "gpt-4o-mini"},
       "ChatGPT Plus ne donne pas de clé API : elle se paie à part."},
      {"gemini",
       "Google Gemini",
       "https://generativelanguage.googleapis.com/v1beta/openai",
       true,
       "https://aistudio.google.com/apikey",
       {"gemini-2.5-flash", "gemini-flash-latest"},
       "Gratuit : Google peut réutiliser tes échanges."},
      {"deepseek",
       "DeepSeek",
       "https://api.deepseek.com/v1",
       true,
       "https://platform.deepseek.com/api_keys",
       {"deepseek-chat"},
       "Données stockées en Chine : à éviter pour des appels clients."},
      {"groq",
       "Groq",
       "https://api.groq.com/openai/v1",
       true,
       "https://console.groq.com/keys",
       {"llama-3.3-70b-versatile", "openai/gpt-oss-120b", "openai/gpt-oss-20b"},
       "Gratuit et rapide, mais sature avec de longs documents."},
      {"ollama",
       "Ollama (sur ce PC)",
       "http://127.0.0.1:11434/v1",
       false,
       "https://ollama.com/download",
       {},
       std::nullopt},
      {"lmstudio",
       "LM Studio (sur ce PC)",
       "http://127.0.0.1:1234/v1",
       false,
       "https://lmstudio.ai",
       {},
       std::nullopt},
      {"autre", "Autre service compatible OpenAI", "", true, std::nullopt, {}, std::nullopt},
  };
  return tous;
}

// Absent values are left out rather than written as null: "ollama" gets `lien` but neither
// `modeles` nor `note`. Inside an entry `cle` is the flag that a key is needed, while the
// service's own key names the entry.
socle::Json table_des_fournisseurs() {
  socle::Json tous = socle::Json::object();
  for (const Fournisseur& f : fournisseurs()) {
    socle::Json entree = {{"nom", f.nom}, {"url", f.url}, {"cle", f.avec_cle}};
    if (f.lien) entree["lien"] = *f.lien;
    if (!f.modeles.empty()) entree["modeles"] = f.modeles;
    if (f.note) entree["note"] = *f.note;
    tous[std::string(f.cle)] = std::move(entree);
  }
  return tous;
}

// "autre" has no link, so the eight services give seven.
std::vector<std::string_view> liens_cles() {
  std::vector<std::string_view> liens;
  for (const auto& fournisseur : fournisseurs())
    if (fournisseur.lien && !fournisseur.lien->empty()) liens.push_back(*fournisseur.lien);
  return liens;
}

// Works in two passes: the service's preferences first, then the first listed model whose name
// holds no excluded fragment. An unknown service, or one without preferences, goes straight to the
// second.
std::optional<std::string> modele_conseille(std::string_view cle,
                                            const std::vector<std::string>& modeles) {
  for (const auto& fournisseur : fournisseurs()) {
    if (fournisseur.cle != cle) continue;
    // The order of preference wins over the order of the list.
    for (const std::string_view prefere : fournisseur.modeles) {
      for (const std::string& modele : modeles) {
        const std::string_view nom = modele;
        // "models/gemini-2.5-flash" (23 characters) matches "gemini-2.5-flash" (16), since the
        // character at 23 - 16 - 1 = 6 is "/"; "my-gemini-2.5-flash" has "-" there and does not.
        // The size test comes first to keep that index from wrapping below zero.
        if (nom == prefere || (nom.size() > prefere.size() && nom.ends_with(prefere) &&
                               nom[nom.size() - prefere.size() - 1] == '/'))
          return modele;
      }
    }
  }
  for (const std::string& modele : modeles) {
    // The fragments are in lower case, so "Whisper-large" is ruled out only once lowered.
    const std::string bas = socle::minuscules(modele);
    bool pour_discuter = true;
    for (const std::string_view fragment : PAS_POUR_DISCUTER)
      if (bas.find(fragment) != std::string::npos) pour_discuter = false;
    if (pour_discuter) return modele;
  }
  // Reached when the list is empty or each of its names holds an excluded fragment.
  return std::nullopt;
}

}  // namespace moteurs
