#pragma once

// Prepared answers, passages and grid questions as the dictionaries that Python callers see.
// For the faces only.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "copilote/fiches/fiches.hpp"
#include "hote/face.hpp"

namespace copilote::python {

inline nb::str texte(std::string_view valeur) {
  return nb::steal<nb::str>(
      PyUnicode_DecodeUTF8(valeur.data(), static_cast<Py_ssize_t>(valeur.size()), "replace"));
}

inline nb::list liste_de_textes(const std::vector<std::string>& textes) {
  nb::list liste;
  for (const std::string& t : textes) liste.append(texte(t));
  return liste;
}

/// The keys `question`, `reponse`, then those that are present: `mots_cles`, `variantes`,
/// `pack`, `score`, then the members the entry brought from elsewhere, in their order.
inline nb::dict dict_de(const Entree& entree) {
  nb::dict d;
  d["question"] = texte(entree.question);
  d["reponse"] = texte(entree.reponse);
  if (entree.mots_cles) d["mots_cles"] = liste_de_textes(*entree.mots_cles);
  if (entree.variantes) d["variantes"] = liste_de_textes(*entree.variantes);
  if (entree.pack) d["pack"] = texte(*entree.pack);
  if (entree.score) d["score"] = nb::float_(*entree.score);
  if (entree.autres.is_object())
    for (const auto& [cle, valeur] : entree.autres.items())
      d[texte(cle)] = hote::vers_python(valeur);
  return d;
}

namespace detail {

inline std::string texte_exige(nb::handle d, const char* cle) {
  nb::object valeur = d.attr("get")(cle);
  if (valeur.is_none()) {
    PyErr_SetString(PyExc_KeyError, cle);
    throw nb::python_error();
  }
  if (!nb::isinstance<nb::str>(valeur))
    throw nb::type_error(
        (std::string("le champ « ") + cle + " » d'une fiche doit être un texte").c_str());
  return nb::cast<std::string>(valeur);
}

/// The texts of a list; its other elements are left out. None when it is no list.
inline std::optional<std::vector<std::string>> textes_de(nb::handle valeur) {
  if (!PyList_Check(valeur.ptr()) && !PyTuple_Check(valeur.ptr())) return std::nullopt;
  std::vector<std::string> textes;
  for (nb::handle element : valeur)
    if (nb::isinstance<nb::str>(element)) textes.push_back(nb::cast<std::string>(element));
  return textes;
}

}  // namespace detail

/// An entry from a dictionary (or any mapping). `question` and `reponse` must be texts
/// (KeyError when missing, TypeError otherwise). In `mots_cles` and `variantes` only texts
/// count. Any other member, and a known one of another type, is kept as it came in
/// `autres` (a JSON value: TypeError for what JSON cannot hold), so that the entry goes
/// back out with it.
inline Entree entree_de(nb::handle valeur) {
  nb::object d = nb::borrow(valeur);
  if (!PyDict_Check(d.ptr())) {
    if (!PyMapping_Check(d.ptr()) || PyUnicode_Check(d.ptr()) || PyList_Check(d.ptr()))
      throw nb::type_error("une fiche doit être un dictionnaire");
    d = nb::module_::import_("builtins").attr("dict")(d);
  }
  Entree entree;
  entree.question = detail::texte_exige(d, "question");
  entree.reponse = detail::texte_exige(d, "reponse");
  for (auto [cle, element] : nb::borrow<nb::dict>(d)) {
    const std::string nom = nb::isinstance<nb::str>(cle) ? nb::cast<std::string>(cle) : "";
    if (nom == "question" || nom == "reponse") continue;
    if (nom == "mots_cles" || nom == "variantes") {
      if (auto textes = detail::textes_de(element)) {
        (nom == "mots_cles" ? entree.mots_cles : entree.variantes) = std::move(*textes);
        continue;
      }
    } else if (nom == "pack" && nb::isinstance<nb::str>(element)) {
      entree.pack = nb::cast<std::string>(element);
      continue;
    } else if (nom == "score" && !PyBool_Check(element.ptr()) &&
               (PyFloat_Check(element.ptr()) || PyLong_Check(element.ptr()))) {
      entree.score = nb::cast<double>(element);
      continue;
    }
    nb::dict une;
    une[cle] = element;
    const socle::Json membre = hote::depuis_python(une);
    for (const auto& [c, v] : membre.items()) entree.autres[c] = v;
  }
  return entree;
}

inline std::vector<Entree> entrees_de(nb::handle liste) {
  std::vector<Entree> entrees;
  for (nb::handle element : liste) entrees.push_back(entree_de(element));
  return entrees;
}

/// The keys `document`, `titre`, `texte`, `cle`.
inline nb::dict dict_de(const Passage& passage) {
  nb::dict d;
  d["document"] = texte(passage.document);
  d["titre"] = texte(passage.titre);
  d["texte"] = texte(passage.texte);
  d["cle"] = texte(passage.cle);
  return d;
}

/// `question`, `document`, then the fields given, in the order their lines first appeared.
inline nb::dict dict_de(const QuestionGrille& question) {
  nb::dict d;
  d["question"] = texte(question.question);
  d["document"] = texte(question.document);
  const auto champ = [&](std::string_view cle) -> const std::optional<std::string>& {
    if (cle == "cherche") return question.cherche;
    if (cle == "bon") return question.bon;
    if (cle == "alerte") return question.alerte;
    return question.relance;
  };
  for (std::string_view cle : question.ordre)
    if (champ(cle)) d[texte(cle)] = texte(*champ(cle));
  for (std::string_view cle : {"cherche", "bon", "alerte", "relance"})
    if (champ(cle) && !d.contains(texte(cle))) d[texte(cle)] = texte(*champ(cle));
  return d;
}

template <class T>
nb::list liste_de(const std::vector<T>& valeurs) {
  nb::list liste;
  for (const T& v : valeurs) liste.append(dict_de(v));
  return liste;
}

}  // namespace copilote::python
