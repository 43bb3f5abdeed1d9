/*
 * Writes a debrief record as Markdown by gathering lines in one vector, which each section helper
 * extends in turn and which is joined at the end. Fields are read through champ_de, liste_de and
 * texte_de_valeur, so the helpers need not check shapes themselves. The order of the calls in
 * debrief_en_markdown is the order of the report.
 */
#include "copilote/journal/rapport.hpp"

#include <map>
#include <string_view>
#include <vector>

#include "copilote/journal/valeurs.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

using Lignes = std::vector<std::string>;

// An empty list adds nothing, not even its heading. The empty line pushed first separates the
// section from the one above.
void liste(Lignes& lignes, std::string_view titre, const Lignes& elements) {
  if (elements.empty()) return;
  lignes.emplace_back();
  lignes.push_back("## " + std::string(titre));
  for (const std::string& element : elements) lignes.push_back("- " + element);
}

Lignes textes(const socle::Json& valeur) {
  Lignes sortie;
  for (const socle::Json& element : liste_de(valeur)) sortie.push_back(texte_de_valeur(element));
  return sortie;
}

void notes(Lignes& lignes, const socle::Json& d) {
  const socle::Json& liste_notes = liste_de(champ_de(d, "notes"));
  if (liste_notes.empty()) return;
  // A later restatement of the same note wins.
  std::map<std::string, const socle::Json*> ajouts;
  // Additions are keyed by the text of their note. The map holds pointers into `d`, valid only
  // while the record lives and is not changed.
  for (const socle::Json& enrichie : liste_de(champ_de(d, "notes_enrichies")))
    if (enrichie.is_object())
      ajouts[texte_de_valeur(champ_de(enrichie, "note"))] = &champ_de(enrichie, "ajouts");
  lignes.emplace_back();
  lignes.emplace_back("## Tes notes");
  for (const socle::Json& note : liste_notes) {
    const std::string texte = texte_de_valeur(note);
    lignes.push_back("- " + texte);
    // The match is on the exact text: additions whose "note" differs from the user's note in a
    // single character are not printed. The two-space indent nests them under their note.
    if (const auto trouve = ajouts.find(texte); trouve != ajouts.end())
      for (const std::string& ajout : textes(*trouve->second)) lignes.push_back("  - " + ajout);
  }
}

// The heading is written even when there is nothing to do, unlike the sections that go through
// `liste`.
void a_faire(Lignes& lignes, const socle::Json& d) {
  lignes.emplace_back();
  lignes.emplace_back("## À faire");
  for (const socle::Json& item : liste_de(champ_de(d, "a_faire"))) {
    // An item given as bare text carries no done state, so its box is left open.
    if (!item.is_object()) {
      lignes.push_back("- [ ] " + texte_de_valeur(item));
      continue;
    }
    const bool fait = valeur_renseignee(champ_de(item, "fait"));
    lignes.push_back(std::string(fait ? "- [x] " : "- [ ] ") +
                     texte_de_valeur(champ_de(item, "texte")));
  }
}

void questions(Lignes& lignes, const socle::Json& d, bool reunion) {
  const socle::Json& items = liste_de(champ_de(d, "questions"));
  if (items.empty()) return;
  // A meeting lists only the questions themselves; verdicts, answers and advice are left out.
  if (reunion) {
    Lignes posees;
    for (const socle::Json& item : items)
      posees.push_back(texte_de_valeur(item.is_object() ? champ_de(item, "question") : item));
    liste(lignes, "Questions posées", posees);
    return;
  }
  lignes.emplace_back();
  lignes.emplace_back("## Questions et réponses");
  for (const socle::Json& item : items) {
    // A bare question becomes a heading with nothing under it.
    if (!item.is_object()) {
      lignes.push_back("### " + texte_de_valeur(item));
      continue;
    }
    lignes.push_back("### " + texte_de_valeur(champ_de(item, "question")));
    // An answer without content is replaced by "réponse non captée", so the verdict line keeps its
    // form.
    const socle::Json& reponse = champ_de(item, "ma_reponse");
    lignes.push_back(
        "*" + texte_de_valeur(champ_de(item, "verdict")) + "* · " +
        (valeur_renseignee(reponse) ? texte_de_valeur(reponse) : "réponse non captée"));
    // Advice is quoted only when it has content, which avoids an empty "> " line.
    if (const socle::Json& conseil = champ_de(item, "conseil"); valeur_renseignee(conseil))
      lignes.push_back("> " + texte_de_valeur(conseil));
  }
}

// Gives one line per item, such as "**Débit** : parler plus lentement", or the bold point alone
// when the comment is empty. The bullets are added by `liste`.
Lignes ameliorations(const socle::Json& d) {
  Lignes sortie;
  for (const socle::Json& item : liste_de(champ_de(d, "ameliorations"))) {
    if (!item.is_object()) {
      sortie.push_back(texte_de_valeur(item));
      continue;
    }
    std::string ligne = "**" + texte_de_valeur(champ_de(item, "point")) + "**";
    if (const std::string comment = texte_de_valeur(champ_de(item, "comment")); !comment.empty())
      ligne += " : " + comment;
    sortie.push_back(std::move(ligne));
  }
  return sortie;
}

void mail(Lignes& lignes, const socle::Json& d, bool reunion) {
  const socle::Json& valeur = champ_de(d, "mail");
  if (!valeur_renseignee(valeur)) return;
  // A mail given as a bare text is its body.
  const bool objet = valeur.is_object();
  lignes.emplace_back();
  lignes.push_back(reunion ? "## Mail de compte rendu" : "## Mail de suivi");
  // A mail given as bare text has no subject, so this line reads "**Objet : **" and the text goes
  // below as the body.
  lignes.push_back(
      "**Objet : " + (objet ? texte_de_valeur(champ_de(valeur, "objet")) : std::string()) + "**");
  lignes.emplace_back();
  lignes.push_back(objet ? texte_de_valeur(champ_de(valeur, "corps")) : texte_de_valeur(valeur));
}

}  // namespace

// The title, the date line and the headings for the summary, the things to do and what was said
// are always written; every other section disappears when it has no content.
std::string debrief_en_markdown(const socle::Json& d, const socle::Json& resume) {
  // A record without a mode, or with any other value there, is reported as an exchange that is not
  // a meeting.
  const bool reunion = champ_de(d, "mode") == "reunion";
  Lignes lignes;
  const socle::Json& titre = champ_de(d, "titre");
  // A title without content falls back to "Débrief", so the report never opens on an empty
  // heading.
  lignes.push_back("# " +
                   (valeur_renseignee(titre) ? texte_de_valeur(titre) : std::string("Débrief")));
  lignes.push_back(texte_de_valeur(champ_de(resume, "jour_libelle")) + " · " +
                   texte_de_valeur(champ_de(resume, "debut")) + " – " +
                   texte_de_valeur(champ_de(resume, "fin")));
  lignes.emplace_back();
  lignes.emplace_back("## Résumé");
  lignes.push_back(texte_de_valeur(champ_de(d, "resume")));
  notes(lignes, d);
  if (const socle::Json& etape = champ_de(d, "prochaine_etape"); valeur_renseignee(etape)) {
    lignes.emplace_back();
    lignes.emplace_back("## Prochaine étape");
    lignes.push_back(texte_de_valeur(etape));
  }
  liste(lignes, "Décisions", textes(champ_de(d, "decisions")));
  a_faire(lignes, d);
  // Written here rather than through `liste` so that the heading stays even without key points.
  lignes.emplace_back();
  lignes.emplace_back("## Ce qui a été dit");
  for (const std::string& point : textes(champ_de(d, "points_cles")))
    lignes.push_back("- " + point);
  liste(lignes, "Idées évoquées", textes(champ_de(d, "idees")));
  liste(lignes, "Questions ouvertes", textes(champ_de(d, "questions_ouvertes")));
  questions(lignes, d, reunion);
  liste(lignes, "À améliorer", ameliorations(d));
  liste(lignes, "Signaux", textes(champ_de(d, "signaux")));
  mail(lignes, d, reunion);
  // Joining puts newlines between lines only, so the last one is added by hand.
  return socle::joindre(lignes, "\n") + "\n";
}

}  // namespace copilote
