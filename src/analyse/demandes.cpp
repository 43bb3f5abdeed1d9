#include "analyse/demandes.hpp"

#include "socle/texte.hpp"

namespace analyse {
namespace {

constexpr socle::Drapeaux SANS_CASSE{.sans_casse = true};

/// The joints between two requests of one sentence; the joint itself is dropped.
const socle::Motif& separateurs() {
  static const socle::Motif motif(
      R"(,?\s*\bnon pas pour\b[^,.?!]*?,?\s+mais pour\s+)"
      R"(|,?\s+\b(?:mais (?:aussi|également|surtout|encore)|et (?:aussi|puis|également|surtout|enfin|ensuite)|ainsi que|sans oublier|et en plus)\b,?\s+)"
      R"(|,?\s+et\s+(?=(?:quand|comment|combien|pourquoi|si|qui|où|quel|quelle|quels|quelles|est-ce|ce que|ce qu)\b))"
      R"(|,\s+puis\s+)"
      R"(|,?\s+et\s+(?=(?:je (?:vais|dois|veux|préfère|pense|verrai)|on (?:va|doit|verra)|de toute façon)\b))"
      R"(|,?\s+et\s+(?!que\b|qu')(?=(?:\S+\s+){1,3}(?:je|j'|tu|il|elle|on|nous|vous|ils|elles|ça|c'est)\s))",
      SANS_CASSE);
  return motif;
}

// A piece is a request when `demande_partout` is found in it, or when a question opens it
// after any run of spoken openers («euh», «sinon», «bon ben»…, those of copilote's question
// test):
//   ^(?:<opener>[\s,.:;!…-]+)*(?:si |ce que |ce qu'|ce qui |<a choice>)
// That run is matched here one opener at a time. No opener is "si", "ce", "vous", "tu" or "t'"
// followed by a separator, so the run is never given back, and matching a long run with one
// pattern would exceed the matcher's stack and step limits.

/// What marks a request or a question anywhere in a piece.
const socle::Motif& demande_partout() {
  static const socle::Motif motif(
      R"(\?)"
      R"(|\b(?:est-ce|comment|combien|pourquoi|quand|quel|quelle|quels|quelles|qu'est-ce|où|qui)\b)"
      R"(|\b(?:savoir|comprendre|connaître|entendre|voir) (?:si|ce|comment|combien|pourquoi|quand|qui|où|quel|quelle|vos|votre|vous)\b)"
      R"(|\b(?:parlez|racontez|dites|dis|expliquez|explique|présentez|décrivez|montrez|envoyez|donnez|citez)[- ](?:moi|nous|vous)\b)"
      R"(|\b(?:parliez|racontiez|expliquiez|présentiez|décriviez|donniez)\b)"
      R"(|\b(?:vous|tu) (?:avez|as|faites|fais|pouvez|peux|êtes|es|connaissez|connais|gérez|gères|utilisez|utilises|proposez|proposes|préférez|préfères|seriez|serais|feriez|ferais|pensez|penses|voyez|vois|comptez|comptes|aimeriez|aimerais)\b)"
      // not a warning or a compliment: «vous pourriez être surpris», «t'as bien fait»
      R"(|\b(?:vous|tu) (?:pourriez|pourrais|sauriez|saurais)\b(?! (?:pas )?être (?:sûr|certain|rassuré|tranquille|fier|fière|content|surpris|étonné|déçu|ravi)))"
      R"(|\bt['’]as\b(?! (?:bien fait|tout compris|vu juste|eu (?:raison|tort)|raison|tort)\b)|\bc['’]est (?:quoi|qui)\b)"
      R"(|\b(?:je dois|il faut|on peut|je peux|ça coûte|c'est possible|c'est compatible|ça marche)\b)",
      SANS_CASSE);
  return motif;
}

/// One opener before a question at the start of a piece.
const socle::Motif& ouvreur() {
  static const socle::Motif motif(
      R"(\G(?:euh+|heu+|hum+|hm+|bon|alors|et puis|et|mais|donc|du coup|okay|ok|d['’]accord|oui|ouais|non|ah|oh|ben|bah|eh bien|dites-moi|dites|dis-moi|dis|sinon|justement|en fait|au fait|puis|ensuite|excusez-moi|pardon|juste|écoutez|écoute|bonjour|bonsoir|monsieur|madame|enfin|aussi|autre chose|dernière chose|(?:une |petite |dernière |autre )?question|j['’]ai une (?:petite |autre |dernière )?question|très bien|parfait|super|merci|attendez|attends|bref|par contre|en revanche|maintenant|tiens)[\s,.:;!…-]+)",
      SANS_CASSE);
  return motif;
}

const socle::Motif& question_en_tete() {
  static const socle::Motif motif(
      R"(\G(?:si |ce que |ce qu'|ce qui ))"
      // a choice put to the listener: «vous facturez au mois ou à l'année»
      R"(|\G(?:vous (?:préférez|voulez|souhaitez|prenez|partez|choisissez|optez|cherchez|visez|travaillez|facturez|payez|faites|venez|passez|commencez|comptez|envisagez|privilégiez|penchez|aimez|restez|utilisez|vendez|livrez|êtes)|tu (?:préfères|veux|souhaites|prends|pars|choisis|optes|cherches|vises|travailles|factures|paies|payes|fais|viens|passes|commences|comptes|envisages|privilégies|penches|aimes|restes|utilises|vends|livres|es)|t['’]es)\b[^?]*?\sou\s+\w)",
      SANS_CASSE);
  return motif;
}

/// One spoken opener, with the commas and white space after it. `nettoyer` removes the run at
/// the start of a piece one opener at a time, for the same reason.
const socle::Motif& amorce() {
  static const socle::Motif motif(
      R"(\G(?:et|mais|puis|alors|donc|bon|ok|d'accord|du coup|très bien|bien|parfait|dernière chose)[,\s]+)",
      SANS_CASSE);
  return motif;
}

/// The end of the run of matches of `pas`, one after the other from the start of `texte`.
std::size_t apres_la_suite(const socle::Motif& pas, std::string_view texte) {
  std::size_t position = 0;
  while (const auto trouve = pas.chercher(texte, position)) position = trouve->fin();
  return position;
}

bool est_demande(std::string_view texte) {
  return demande_partout().trouve(texte) ||
         question_en_tete().chercher(texte, apres_la_suite(ouvreur(), texte)).has_value();
}

/// A sentence that opens with a wish or an invitation to explain.
const socle::Motif& debut_demande() {
  static const socle::Motif motif(
      R"(^(?:je voudrais|j'aimerais|je souhaiterais|dites-moi|expliquez-moi|racontez-moi)\b)",
      SANS_CASSE);
  return motif;
}

/// Pieces shorter than this are glued to their neighbour.
constexpr std::size_t MOTS_PAR_MORCEAU = 4;

/// The piece without its outer punctuation and its spoken openers.
std::string_view nettoyer(std::string_view morceau) {
  morceau = socle::rogner(morceau, " ,;:-");
  morceau.remove_prefix(apres_la_suite(amorce(), morceau));
  return socle::rogner(morceau);
}

/// The pieces of one sentence, short ones glued to their neighbour with " et ".
std::vector<std::string> morceaux(std::string_view phrase) {
  std::vector<std::string> liste;
  for (std::string_view morceau : separateurs().couper(phrase)) {
    if (socle::rogner(morceau, " ,.").empty()) continue;
    if (!liste.empty() && (socle::nombre_de_mots(morceau) < MOTS_PAR_MORCEAU ||
                           socle::nombre_de_mots(liste.back()) < MOTS_PAR_MORCEAU)) {
      liste.back() += " et ";
      liste.back() += morceau;
    } else {
      liste.emplace_back(morceau);
    }
  }
  return liste;
}

void ajouter_phrase(std::string_view phrase, std::vector<Demande>& resultat) {
  const std::vector<std::string> liste = morceaux(phrase);
  if (liste.empty()) return;
  const bool herite = debut_demande().trouve(nettoyer(liste.front())) || est_demande(liste.front());
  for (std::size_t i = 0; i < liste.size(); ++i) {
    const std::string_view propre = nettoyer(liste[i]);
    const std::size_t nombre = socle::nombre_de_mots(propre);
    if (nombre < 2) continue;
    const bool est = est_demande(propre) || (i > 0 && herite && nombre >= 3);
    resultat.push_back({std::string(socle::rogner_fin(propre, " .")), est});
  }
}

}  // namespace

const socle::Motif& fin_de_phrase() {
  static const socle::Motif motif(R"((?<=[.?!…])\s+)");
  return motif;
}

std::vector<Demande> demandes(std::string_view texte) {
  std::vector<Demande> resultat;
  for (std::string_view phrase : fin_de_phrase().couper(socle::rogner(texte)))
    if (!socle::rogner(phrase).empty()) ajouter_phrase(phrase, resultat);
  return resultat;
}

std::vector<std::string> questions(std::string_view texte) {
  std::vector<std::string> resultat;
  for (Demande& piece : demandes(texte))
    if (piece.est && socle::nombre_de_mots(piece.texte) >= 3)
      resultat.push_back(std::move(piece.texte));
  return resultat;
}

}  // namespace analyse
