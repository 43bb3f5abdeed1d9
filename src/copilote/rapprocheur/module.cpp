// The matcher and what it builds on: card variants, the pack-vector cache and the queries.
#include <nanobind/ndarray.h>
#include <nanobind/stl/function.h>
#include <nanobind/stl/optional.h>
#include <nanobind/stl/vector.h>

#include <memory>

#include "copilote/chemins.hpp"
#include "copilote/fiches/python.hpp"
#include "copilote/module.hpp"
#include "copilote/rapprocheur/cache_vecteurs.hpp"
#include "copilote/rapprocheur/modele_sens.hpp"
#include "copilote/rapprocheur/rapprocheur.hpp"
#include "copilote/rapprocheur/variantes.hpp"
#include "moteurs/flux.hpp"

namespace copilote {
namespace {

namespace fs = std::filesystem;
using Fonction = std::function<void(const std::string&)>;

// os.fspath accepts a str or a path object, so Python callers may pass either; a path that gives
// bytes fails the cast to a string.
fs::path chemin_de(nb::handle chemin) {
  return socle::chemin(nb::cast<std::string>(nb::module_::import_("os").attr("fspath")(chemin)));
}

/// A matrix as a read-only float32 array that keeps its owner alive: `matrice` must be held
/// by `proprietaire`.
template <class Proprietaire>
nb::object tableau(const Matrice& matrice, std::shared_ptr<Proprietaire> proprietaire) {
  // The array points straight into the matrix's values, without a copy. This heap-held share of
  // the owner travels in the capsule, and is deleted when the last array relying on it goes.
  auto* garde = new std::shared_ptr<Proprietaire>(std::move(proprietaire));
  nb::capsule capsule(
      garde, [](void* p) noexcept { delete static_cast<std::shared_ptr<Proprietaire>*>(p); });
  const std::size_t forme[2] = {matrice.lignes, matrice.colonnes};
  return nb::cast(
      nb::ndarray<nb::numpy, const float, nb::ndim<2>>(matrice.valeurs.data(), 2, forme, capsule));
}

// The matrix moves to the heap because tableau needs a shared owner, and the values must stay at
// one address as long as Python sees them.
nb::object matrice_python(Matrice matrice) {
  auto possedee = std::make_shared<const Matrice>(std::move(matrice));
  return tableau(*possedee, possedee);
}

nb::list liste_de_textes(const std::vector<std::string>& textes) {
  return python::liste_de_textes(textes);
}

nb::dict dict_de(const PassageNote& note) {
  nb::dict d;
  d["document"] = python::texte(note.document);
  d["titre"] = python::texte(note.titre);
  d["texte"] = python::texte(note.texte);
  d["score"] = nb::float_(note.score);
  return d;
}

nb::dict dict_de(const PhraseDocument& phrase) {
  nb::dict d;
  d["document"] = python::texte(phrase.document);
  d["titre"] = python::texte(phrase.titre);
  d["texte"] = python::texte(phrase.texte);
  return d;
}

// The keys depend on the kind of card. A "documents" card always has "source", empty when unknown.
// A "type" card always has "pack", but "faits" and "source" only when they are set. A "fiche" has
// none of these three.
nb::dict dict_de(const Carte& carte) {
  nb::dict d;
  d["genre"] = python::texte(carte.genre == Genre::fiche  ? "fiche"
                             : carte.genre == Genre::type ? "type"
                                                          : "documents");
  d["titre"] = python::texte(carte.titre);
  if (carte.genre == Genre::documents) d["source"] = python::texte(carte.source.value_or(""));
  d["reponse"] = python::texte(carte.reponse);
  d["mots_cles"] = liste_de_textes(carte.mots_cles);
  d["score"] = nb::float_(carte.score);
  if (carte.genre == Genre::type) {
    d["pack"] = python::texte(carte.pack.value_or(""));
    if (carte.faits) d["faits"] = liste_de_textes(*carte.faits);
    if (carte.source) d["source"] = python::texte(*carte.source);
  }
  return d;
}

// Converts through the overloads of the python namespace. PhraseDocument has its conversion in
// this file instead, which is why the "phrases" property runs its own loop.
template <class T>
nb::list liste(const std::vector<T>& valeurs) {
  nb::list sortie;
  for (const T& v : valeurs) sortie.append(python::dict_de(v));
  return sortie;
}

// Gives None for an absent value. A using-declaration inside the function hides the overloads
// outside it, so both sets are named: PassageNote and Carte are converted by this file, Entree by
// the python namespace.
template <class T>
nb::object ou_rien(const std::optional<T>& valeur) {
  if (!valeur) return nb::none();
  using copilote::dict_de;
  using python::dict_de;
  return dict_de(*valeur);
}

/// An index attribute, empty while the matcher is not ready.
template <class Lire>
auto propriete(Lire lire) {
  // The shared pointer is taken once, so the index tested is the one read, and it stays alive
  // during the conversion. While it is null, even the matrix properties give an empty list, not an
  // array.
  return [lire](const Rapprocheur& r) -> nb::object {
    std::shared_ptr<const Index> index = r.index();
    if (!index) return nb::list();
    return lire(index);
  };
}

// The array shares ownership of the whole index, not of its matrix alone: it stays valid after the
// matcher is gone, and holds the index in memory until then.
nb::object matrice_de(const std::shared_ptr<const Index>& index, const Matrice Index::*membre) {
  return tableau((*index).*membre, index);
}

}  // namespace

// The bindings that compute follow one pattern: arguments are read from Python with the GIL held,
// the work runs in an inner block that releases it, and the result, declared outside that block,
// is converted once the GIL is back. Touching a Python object inside the inner block would break
// this.
void enregistrer_rapprocheur(nb::module_& module) {
  module.attr("MODELE_SENS") = python::texte(MODELE_SENS);

  // Tests: the bounds of a search over rows normalised here, against their exact products.
  module.def(
      "_encadrer",
      [](nb::ndarray<const float, nb::ndim<2>, nb::c_contig, nb::device::cpu> lignes,
         std::vector<float> requete) {
        Matrice matrice;
        matrice.lignes = lignes.shape(0);
        matrice.colonnes = lignes.shape(1);
        // Copied, because normaliser rewrites the rows in place and the caller's array is
        // read-only here. The c_contig constraint guarantees the row-major order that Matrice
        // expects.
        matrice.valeurs.assign(lignes.data(), lignes.data() + lignes.size());
        matrice.normaliser();
        const Matrice::Encadrement e = matrice.encadrer(requete);
        // Both calls compare the query's size with the number of columns; a mismatch throws
        // std::invalid_argument, which nanobind raises as ValueError.
        return nb::make_tuple(e.bas, e.haut, matrice.produit(requete));
      },
      nb::arg("lignes"), nb::arg("requete"));

  module.def(
      "cle_fiche", [](nb::handle entree) { return cle_fiche(python::entree_de(entree)); },
      nb::arg("entree"));

  module.def(
      "enrichir_preparees",
      [](nb::handle entrees, std::optional<Fonction> sur_statut) {
        // Reads Python objects, so it has to come before the GIL is released.
        const std::vector<Entree> lues = python::entrees_de(entrees);
        std::vector<Entree> enrichies;
        {
          nb::gil_scoped_release sans_gil;
          enrichies = enrichir_preparees(
              lues,
              [&](const std::string& t) {
                // Runs without the GIL: nanobind's wrapper around a Python callable takes it back
                // for the length of the call. A status function left out or None is simply not
                // called.
                if (sur_statut && *sur_statut) (*sur_statut)(t);
              },
              chemins().cache);
        }
        return python::liste_de(enrichies);
      },
      nb::arg("entrees"), nb::arg("sur_statut") = nb::none());

  module.def(
      "vecteurs_en_cache",
      [](nb::handle modele, std::vector<std::string> phrases) {
        // Built and destroyed with the GIL held, as it keeps a Python object; hence its place
        // outside the inner block.
        const ModeleSens sens(hote::depuis_python_objet(modele));
        Matrice matrice;
        {
          nb::gil_scoped_release sans_gil;
          matrice = vecteurs_en_cache(sens, phrases, chemins().cache);
        }
        return matrice_python(std::move(matrice));
      },
      nb::arg("modele"), nb::arg("phrases"));

  nb::class_<Rapprocheur>(module, "Rapprocheur")
      .def(
          "__init__",
          [](Rapprocheur* place, nb::handle dossier, Fonction sur_statut, std::string mode) {
            // Calls into Python, so it must precede the release of the GIL on the next line.
            const fs::path chemin = chemin_de(dossier);
            nb::gil_scoped_release sans_gil;
            // nanobind has already allocated the storage for the object; the constructor runs in
            // place there.
            new (place) Rapprocheur(chemin, std::move(sur_statut), std::move(mode));
          },
          nb::arg("dossier"), nb::arg("sur_statut"), nb::arg("mode") = "commercial")
      .def_prop_ro("pret", &Rapprocheur::pret)
      .def_prop_ro("mode", [](const Rapprocheur& r) { return python::texte(r.mode()); })
      .def_prop_ro("entrees", propriete([](auto i) -> nb::object { return liste(i->entrees); }))
      .def_prop_ro("passages", propriete([](auto i) -> nb::object { return liste(i->passages); }))
      .def_prop_ro("types", propriete([](auto i) -> nb::object { return liste(i->types); }))
      .def_prop_ro("grille", propriete([](auto i) -> nb::object { return liste(i->grille); }))
      .def_prop_ro("phrases", propriete([](auto i) -> nb::object {
                     nb::list sortie;
                     for (const auto& p : i->phrases) sortie.append(dict_de(p));
                     return sortie;
                   }))
      .def_prop_ro("vecteurs", propriete([](auto i) { return matrice_de(i, &Index::vecteurs); }))
      .def_prop_ro("vecteurs_passages",
                   propriete([](auto i) { return matrice_de(i, &Index::vecteurs_passages); }))
      .def_prop_ro("vecteurs_phrases",
                   propriete([](auto i) { return matrice_de(i, &Index::vecteurs_phrases); }))
      .def_prop_ro("vecteurs_types",
                   propriete([](auto i) { return matrice_de(i, &Index::vecteurs_types); }))
      .def_prop_ro("vecteurs_grille",
                   propriete([](auto i) { return matrice_de(i, &Index::vecteurs_grille); }))
      .def("arreter", &Rapprocheur::arreter, nb::call_guard<nb::gil_scoped_release>())
      .def(
          "chercher",
          [](const Rapprocheur& r, const std::string& texte) {
            // An absent result becomes None on the Python side, as for "passage" and "repondre"
            // below.
            std::optional<Entree> trouve;
            {
              nb::gil_scoped_release sans_gil;
              trouve = r.chercher(texte);
            }
            return ou_rien(trouve);
          },
          nb::arg("texte"))
      .def(
          "passage",
          [](const Rapprocheur& r, const std::string& texte) {
            std::optional<PassageNote> trouve;
            {
              nb::gil_scoped_release sans_gil;
              trouve = r.passage(texte);
            }
            return ou_rien(trouve);
          },
          nb::arg("texte"))
      .def(
          "extraits",
          [](const Rapprocheur& r, const std::string& texte, std::size_t nombre) {
            // Here finding nothing gives an empty list rather than None.
            std::vector<Passage> trouves;
            {
              nb::gil_scoped_release sans_gil;
              trouves = r.extraits(texte, nombre);
            }
            return liste(trouves);
          },
          nb::arg("texte"), nb::arg("nombre") = 8)
      .def(
          "repondre",
          [](const Rapprocheur& r, const std::string& demande, bool est_demande) {
            std::optional<Carte> carte;
            {
              nb::gil_scoped_release sans_gil;
              carte = r.repondre(demande, est_demande);
            }
            return ou_rien(carte);
          },
          nb::arg("demande"), nb::arg("est_demande"))
      .def(
          "question_de_grille",
          [](const Rapprocheur& r, const std::string& texte) -> nb::object {
            std::optional<std::size_t> trouve;
            {
              nb::gil_scoped_release sans_gil;
              trouve = r.question_de_grille(texte);
            }
            // Tested apart from the value, because 0 is a result too: Python callers must compare
            // with None and not rely on truth.
            if (!trouve) return nb::none();
            return nb::int_(*trouve);
          },
          nb::arg("texte"));

  hote::a_la_sortie(module, [] {
    // This hook runs before the engines' own, which ends their requests: an indexing that
    // waits on the AI for the cards' variants would hold the exit until it answers.
    moteurs::interrompre_tout_pour_la_sortie();
    // The matchers stop before the model is let go: in the other order, an indexing under way
    // could ask for the model again and have it loaded anew during the exit.
    arreter_rapprocheurs();
    oublier_modele_sens();
  });
}

}  // namespace copilote
