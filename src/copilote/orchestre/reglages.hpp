#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "socle/json.hpp"

namespace copilote {

/// How the settings file stood when it was read.
enum class EtatReglages {
  absent,     ///< no file: a first run
  lu,         ///< merged over the defaults
  abime,      ///< not a JSON object in UTF-8: set aside beside itself, the defaults stand
  illisible,  ///< there but unreadable: the defaults stand and the file is never written
};

/// The settings dictionary and its file `reglages.json`: the seven defaults with the file merged
/// over them, read once at construction and rewritten whole by every writer. A key under
/// `compatible` is never kept: keys live in the credential store. Any thread.
class Reglages {
 public:
  /// `auto`, `epingle`, `taille`, `format`, `micro`, `interlocuteur_nom`, `moteur`, in this order.
  static socle::Json defauts();

  /// Starts again from the defaults and merges `fichier` over them. A damaged file is renamed
  /// `<name>.abime` (`.abime.2`, `.abime.3`… when taken); when that fails it counts as
  /// unreadable. A damaged or unreadable file leaves `statistiques` false.
  EtatReglages charger(std::filesystem::path fichier);

  /// The value of `cle`, null when absent.
  socle::Json valeur(std::string_view cle) const;
  /// The value's truth as the interpreter sees it (null, false, 0 and empty ones are false);
  /// `defaut` when absent.
  bool booleen(std::string_view cle, bool defaut) const;
  /// The value when it is a text, else `defaut`.
  std::string texte(std::string_view cle, std::string_view defaut = "") const;
  void changer(std::string_view cle, socle::Json valeur);
  /// Sets `cle` and rewrites the file. When the file cannot be written the setting is put back
  /// as it was and the French reason is returned: a change is kept only once it is saved.
  std::optional<std::string> changer_et_enregistrer(std::string_view cle, socle::Json valeur);
  /// Rewrites the file with the whole dictionary, on one line, non-ASCII escaped; rewrites
  /// never interleave. Does nothing when the file was found unreadable.
  void enregistrer() const;
  /// A copy of the whole dictionary, in its key order.
  socle::Json tout() const;

 private:
  void ecrire() const;  ///< `ecriture_` held

  mutable std::mutex verrou_;
  mutable std::mutex ecriture_;  ///< held across a whole rewrite
  socle::Json valeurs_ = defauts();
  std::filesystem::path fichier_;
  bool ecriture_permise_ = true;
};

/// A JSON value's truth as the interpreter's `bool` gives it.
bool vrai(const socle::Json& valeur);

/// The JSON value of a file's bytes, a leading byte-order mark skipped; none when they are no
/// UTF-8 or no JSON.
std::optional<socle::Json> json_du_fichier(std::string octets);

/// Renames a damaged file out of the way, beside itself: `<name>.abime`, or `.abime.2`,
/// `.abime.3`… when taken. False when it could not be moved.
bool mettre_de_cote(const std::filesystem::path& fichier);

}  // namespace copilote
