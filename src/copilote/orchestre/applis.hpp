#pragma once

#include <array>
#include <string_view>
#include <utility>

namespace copilote {

/// Fragment of a program's name to the label of the call application, first match wins.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 17> APPLIS_APPEL{{
    {"msteams", "Teams"},
    {"teams.exe", "Teams"},
    {"zoom", "Zoom"},
    {"webex", "Webex"},
    {"slack", "Slack"},
    {"whatsapp", "WhatsApp"},
    {"3cx", "3CX"},
    {"ringover", "Ringover"},
    {"aircall", "Aircall"},
    {"discord", "Discord"},
    {"telegram", "Telegram"},
    {"signal", "Signal"},
    {"skype", "Skype"},
    {"chrome.exe", "Chrome"},
    {"msedge.exe", "Edge"},
    {"brave.exe", "Brave"},
    {"firefox.exe", "Firefox"},
}};

/// Call applications whose calls count as meetings.
inline constexpr std::array<std::string_view, 5> APPLIS_REUNION{"Signal", "Skype", "Discord",
                                                                "Telegram", "WhatsApp"};

}  // namespace copilote
