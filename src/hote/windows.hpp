#pragma once

#include <cstdint>
#include <string_view>

#include "hote/python.hpp"

/// Windows services through the interpreter's foreign-function facility (`ctypes.windll`) and
/// its shell-open call. Each function is one call, with whole numbers, None and text passed as
/// they are; whatever the facility raises crosses as ErreurPython.
namespace hote::windows {

/// kernel32 `CreateMutexW(None, False, nom)`, then `GetLastError()` with nothing in between.
struct MutexCree {
  Objet poignee;
  std::int64_t derniere_erreur = 0;
};
MutexCree creer_mutex(std::string_view nom);

/// user32 `FindWindowW(None, titre)`: 0 when no top-level window has that exact title.
std::int64_t trouver_fenetre(std::string_view titre);
/// user32 `IsIconic(fenetre)`: whether the window is minimised.
bool est_iconique(std::int64_t fenetre);
/// user32 `ShowWindow(fenetre, commande)`.
void montrer_fenetre(std::int64_t fenetre, int commande);
/// user32 `SetForegroundWindow(fenetre)`.
void mettre_au_premier_plan(std::int64_t fenetre);
/// user32 `GetSystemMetrics(indice)`.
std::int64_t metrique_systeme(int indice);

/// A `ctypes.wintypes.RECT`: edges in screen pixels.
struct Rectangle {
  int gauche = 0;
  int haut = 0;
  int droite = 0;
  int bas = 0;
};
struct RectangleDemande {
  bool reussi = false;  // the call's own result
  Rectangle rectangle;
};
/// user32 `SystemParametersInfoW(action, 0, byref(RECT()), 0)`.
RectangleDemande parametre_rectangle(unsigned action);

/// shell32 `SetCurrentProcessExplicitAppUserModelID(identifiant)`; its result is not read.
void identifier_processus(std::string_view identifiant);

/// dwmapi `DwmSetWindowAttribute(fenetre, attribut, byref(c_int(valeur)), sizeof(c_int))`;
/// its result is not read.
void attribut_dwm(std::int64_t fenetre, int attribut, std::int32_t valeur);

/// `fenetre.native.Handle.ToInt64()`: the native handle of a window of the window toolkit.
std::int64_t poignee_native(const Objet& fenetre);

/// ole32 `CoInitializeEx(None, 0)`, COM in the multi-threaded model for the calling thread;
/// its result is not read (a thread that has COM already keeps it).
void initialiser_com();

/// `os.startfile(cible)`: returns once the shell has taken the target.
void ouvrir_avec_le_shell(std::string_view cible);

}  // namespace hote::windows
