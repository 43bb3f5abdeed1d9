/*
 * Serves the time, real or simulated, and the waits that depend on it. `simulee` chooses the
 * source at each call: the system clocks, or two atomics that `simuler` sets and `avancer` moves.
 * `dormir` is a wait in `attendre` on a condition that never holds, so only the deadline or a stop
 * ends it.
 */
#include "socle/horloge.hpp"

#include <atomic>
#include <ctime>
#include <thread>

namespace socle {
namespace {

using namespace std::chrono_literals;

std::atomic<bool> simulee{false};
std::atomic<Instant::rep> instant_simule{0};
std::atomic<Date::rep> date_simulee{0};

// A simulated wait looks at the clock this often, in real time.
constexpr auto PAS_SIMULE = 1ms;

}  // namespace

Instant Horloge::maintenant() {
  if (simulee) return Instant(Duree(instant_simule.load()));
  return std::chrono::steady_clock::now();
}

Date Horloge::date() {
  if (simulee) return Date(Date::duration(date_simulee.load()));
  return std::chrono::system_clock::now();
}

double Horloge::secondes() {
  return secondes(date());
}

double Horloge::secondes(Date quand) {
  return std::chrono::duration<double>(quand.time_since_epoch()).count();
}

bool Horloge::dormir(Duree duree, std::stop_token arret) {
  std::mutex verrou;
  std::condition_variable_any cv;
  std::unique_lock garde(verrou);
  attendre(cv, garde, maintenant() + duree, arret, [] { return false; });
  return !arret.stop_requested();
}

bool Horloge::attendre(std::condition_variable_any& cv, std::unique_lock<std::mutex>& verrou,
                       Instant echeance, std::stop_token arret,
                       const std::function<bool()>& condition) {
  if (!simulee) return cv.wait_until(verrou, arret, echeance, condition);
  while (true) {
    if (condition()) return true;
    if (arret.stop_requested() || maintenant() >= echeance) return condition();
    // `avancer` notifies nobody, so the simulated deadline is looked at again after each short
    // real wait.
    cv.wait_for(verrou, arret, PAS_SIMULE, condition);
  }
}

void Horloge::simuler() {
  instant_simule = std::chrono::steady_clock::now().time_since_epoch().count();
  date_simulee = std::chrono::system_clock::now().time_since_epoch().count();
  // Set last, so that a thread that sees the simulation on finds both readings filled.
  simulee = true;
}

void Horloge::avancer(Duree duree) {
  instant_simule += duree.count();
  // The two clocks may count in different ticks, hence the cast.
  date_simulee += std::chrono::duration_cast<Date::duration>(duree).count();
}

void Horloge::reelle() {
  simulee = false;
}

DateLocale date_locale(Date quand) {
  // std::localtime fills one buffer shared by the whole process.
  static std::mutex verrou;
  const std::time_t secondes = std::chrono::system_clock::to_time_t(quand);
  std::lock_guard garde(verrou);
  const std::tm* t = std::localtime(&secondes);
  // The result is then the default date, 1 January 1970 at midnight.
  if (t == nullptr) return {};
  // `tm_wday` counts from Sunday 0: Sunday gives (0 + 6) % 7 = 6 and Monday (1 + 6) % 7 = 0.
  return {t->tm_year + 1900, t->tm_mon + 1, t->tm_mday,          t->tm_hour,
          t->tm_min,         t->tm_sec,     (t->tm_wday + 6) % 7};
}

}  // namespace socle
