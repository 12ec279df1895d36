#include "RepBreak/shell/LogBanner.h"

#include <array>
#include <string_view>
#include <vector>

#include "base/Repeated.h"

namespace {

// "REP-BREAK" in six rows of block letters; '#' is a filled cell.
constexpr std::array<std::string_view, 6> bannerArt{
    "####  #####  ####        ####  ####  #####   ###   #   #",
    "#   # #      #   #       #   # #   # #      #   #  #  # ",
    "####  ####   ####   ###  ####  ####  ####   #####  ###  ",
    "#  #  #      #           #   # #  #  #      #   #  #  # ",
    "#   # #      #           #   # #   # #      #   #  #   #",
    "#   # #####  #           ####  #   # #####  #   #  #   #",
};

constexpr int bannerWidth = 64;  // with the two border columns

//! A banner row: the text centred in the box; `columns` is how wide the text shows on a terminal.
std::string bannerRow(std::string_view text, int columns) {
    int inner = bannerWidth - 2;
    int left = (inner - columns) / 2;
    return "║" + std::string(left, ' ') + std::string(text) + std::string(inner - columns - left, ' ') + "║";
}

}  // namespace

std::string LogBanner::launch() {
    std::vector<std::string> rows;
    rows.push_back("╔" + repeated("═", bannerWidth - 2) + "╗");
    rows.push_back(bannerRow("", 0));
    for (std::string_view art : bannerArt) {
        std::string row;
        for (char cell : art) {
            row += cell == '#' ? "█" : " ";
        }
        rows.push_back(bannerRow(row, static_cast<int>(art.size())));
    }
    rows.push_back(bannerRow("", 0));
    // The emoji shows two columns wide.
    std::string_view motto = "\U0001F3CB\uFE0F Developer Fitness for the Vibe Coding Era";
    rows.push_back(bannerRow(motto, 2 + 1 + 41));
    rows.push_back("╚" + repeated("═", bannerWidth - 2) + "╝");
    std::string text = "\n";
    for (auto& row : rows) {
        text += row + "\n";
    }
    return text;
}

std::string LogBanner::workout() {
    auto row = [](std::string_view content) {
        return "║" + std::string(content) + std::string(64 - content.size(), ' ') + "║\n";
    };
    return "\n\U0001F3CB\uFE0F " + repeated("═", 63) + "\n" +
           row(std::string(20, ' ') + "TIME FOR A MICRO-WORKOUT!") + row("") +
           row("   You've been waiting in an AI tool for a while.") + row("   Let's do a quick stretch!") +
           "╚" + repeated("═", 63) + "\n";
}
