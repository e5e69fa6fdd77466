/*
 * Turns self-play games into bytes and back, and prints sets of them as text. Writing builds a
 * game's bytes in a string and sends it to the stream in one write, unchecked; reading fetches a
 * fixed-size header, checks it, then fetches a body whose length the header gives. A stream must
 * carry the file header first, since the game reader starts at whatever byte comes next and takes
 * it for a game header. The whole-file reader keeps that order and fills a vector, which the dump
 * and the statistics then walk without further checks. Nothing is shared between calls except the
 * stream's position.
 */
#include "tools/train/game_file.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <istream>
#include <map>
#include <ostream>
#include <utility>

namespace mavik::train {

namespace {

// Only the low 8 bits are kept, so the wider writers below can pass a shifted value without
// masking it first.
void put_u8(std::string& bytes, uint32_t v) { bytes.push_back(static_cast<char>(v & 0xff)); }

void put_u16(std::string& bytes, uint32_t v) {
    put_u8(bytes, v);
    put_u8(bytes, v >> 8);
}

// The low half goes first, which with put_u16 gives little-endian order on any host: 0x01020304 is
// stored as 04 03 02 01.
void put_u32(std::string& bytes, uint32_t v) {
    put_u16(bytes, v & 0xffff);
    put_u16(bytes, v >> 16);
}

uint32_t get_u8(const unsigned char* p) { return p[0]; }
// The second byte is widened to unsigned before the shift, and the shift binds tighter than the |:
// bytes 2c 01 give 0x2c + 0x100 = 300. In get_u32 the upper half is likewise already unsigned, so
// a set top bit does not overflow a signed int.
uint32_t get_u16(const unsigned char* p) { return p[0] | uint32_t{p[1]} << 8; }
uint32_t get_u32(const unsigned char* p) { return get_u16(p) | get_u16(p + 2) << 16; }

// Reads exactly `n` bytes; the count read when the stream ends first.
std::streamsize read_bytes(std::istream& in, unsigned char* p, std::streamsize n) {
    in.read(reinterpret_cast<char*>(p), n);
    // A short read puts the stream in a failed state but still leaves its count here, which lets
    // read_game tell a clean end (0 bytes) from a cut-off game.
    return in.gcount();
}

bool valid_rule(uint32_t rule) { return rule == 0 || rule == 1 || rule == 4; }

const char* side_name(int32_t side) { return side == 0 ? "black" : "white"; }

// Works on a result already turned to one player's view by result_for_mover, not on the stored
// result, whose sign stands for a colour.
const char* result_name(int32_t result) {
    return result > 0 ? "win" : result < 0 ? "loss" : "draw";
}

const char* end_name(game_end end) {
    switch (end) {
        case game_end::five:
            return "five";
        case game_end::full_board:
            return "full";
        case game_end::forbidden:
            return "forbidden";
    }
    return "?";
}

std::string cell_text(uint8_t x, uint8_t y) {
    // Testing x alone is enough for a search move that read_game accepted, because it refuses a
    // 255 in only one of the two coordinates.
    if (x == no_cell) return "none";
    return std::to_string(x) + "," + std::to_string(y);
}

}  // namespace

void write_file_header(std::ostream& out) {
    std::string bytes(file_magic.begin(), file_magic.end());
    put_u32(bytes, file_version);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The order of the puts is the layout: read_game fetches the same fields by fixed offsets, so a
// field moved or resized here must change there and in game_header_bytes or ply_bytes too. The
// values are not checked before they are written.
void write_game(std::ostream& out, const game_record& game) {
    std::string bytes;
    bytes.reserve(game_header_bytes + ply_bytes * game.plies.size());
    put_u32(bytes, game.seed);
    put_u8(bytes, game.size);
    put_u8(bytes, game.rule);
    put_u8(bytes, static_cast<uint8_t>(game.result));
    put_u8(bytes, static_cast<uint8_t>(game.end));
    put_u8(bytes, game.opening);
    // Fills offset 9, so that the ply count lands at offset 10 and the node budget at 12.
    put_u8(bytes, 0);
    put_u16(bytes, static_cast<uint32_t>(game.plies.size()));
    put_u32(bytes, game.nodes);
    for (const ply_record& p : game.plies) {
        put_u8(bytes, p.x);
        put_u8(bytes, p.y);
        // The cast keeps the two's complement bits, which read_game turns back with int16_t: -35
        // becomes 65501 and is stored as dd ff.
        put_u16(bytes, static_cast<uint16_t>(p.value));
        put_u8(bytes, p.move_x);
        put_u8(bytes, p.move_y);
        put_u8(bytes, p.depth);
        put_u8(bytes, p.flags);
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool read_file_header(std::istream& in, std::string& error) {
    unsigned char h[file_header_bytes];
    // The length is tested first, so the comparison never looks at bytes that were not read.
    if (read_bytes(in, h, file_header_bytes) != file_header_bytes ||
        !std::equal(file_magic.begin(), file_magic.end(), h)) {
        error = "not a self-play game file (no MVSP header)";
        return false;
    }
    if (get_u32(h + 4) != file_version) {
        error = "self-play game file of version " + std::to_string(get_u32(h + 4)) +
                ", this reader reads version " + std::to_string(file_version);
        return false;
    }
    return true;
}

read_status read_game(std::istream& in, game_record& game, std::string& error) {
    unsigned char h[game_header_bytes];
    const std::streamsize got = read_bytes(in, h, game_header_bytes);
    // Only an end exactly between two games counts as the end of the set; from 1 to 15 bytes is a
    // cut-off header. `error` is left as it was.
    if (got == 0) return read_status::end;
    if (got != game_header_bytes) {
        error = "the file ends inside a game header";
        return read_status::bad;
    }
    // Drops what an earlier call left in `game`. After a bad status it may be partly filled and
    // should not be used.
    game = game_record{};
    game.seed = get_u32(h);
    const uint32_t size = get_u8(h + 4);
    const uint32_t rule = get_u8(h + 5);
    // Going through int8_t restores the sign: a stored byte of 255 reads as -1, where the plain
    // byte would fail the range test below.
    const int32_t result = static_cast<int8_t>(h[6]);
    const uint32_t end = get_u8(h + 7);
    const uint32_t plies = get_u16(h + 10);
    if (size < 15 || size > 20) {
        error = "board size " + std::to_string(size) + " (15 to 20)";
        return read_status::bad;
    }
    if (!valid_rule(rule)) {
        error = "rule " + std::to_string(rule) + " (0, 1 or 4)";
        return read_status::bad;
    }
    if (result < -1 || result > 1 || end > 2) {
        error =
            "result " + std::to_string(result) + " or end " + std::to_string(end) + " out of range";
        return read_status::bad;
    }
    // The size is already known to be 15 to 20 here, so this limits a game to 225 to 400 plies and
    // the body allocated below to 3200 bytes, whatever count the header claims.
    if (get_u8(h + 8) > plies || plies > size * size) {
        error = std::to_string(get_u8(h + 8)) + " opening stones and " + std::to_string(plies) +
                " plies on " + std::to_string(size) + " lines";
        return read_status::bad;
    }
    game.size = static_cast<uint8_t>(size);
    game.rule = static_cast<uint8_t>(rule);
    game.result = static_cast<int8_t>(result);
    game.end = static_cast<game_end>(end);
    game.opening = h[8];
    game.nodes = get_u32(h + 12);

    std::vector<unsigned char> body(static_cast<size_t>(plies) * ply_bytes);
    const auto body_bytes = static_cast<std::streamsize>(body.size());
    if (read_bytes(in, body.data(), body_bytes) != body_bytes) {
        error = "the file ends inside a game of " + std::to_string(plies) + " plies";
        return read_status::bad;
    }
    // One flag a cell, at x * size + y, to catch a second stone on the same cell.
    std::vector<bool> taken(size * size, false);
    game.plies.resize(plies);
    for (uint32_t i = 0; i < plies; ++i) {
        const unsigned char* p = body.data() + i * ply_bytes;
        ply_record& r = game.plies[i];
        r.x = p[0];
        r.y = p[1];
        r.value = static_cast<int16_t>(get_u16(p + 2));
        r.move_x = p[4];
        r.move_y = p[5];
        r.depth = p[6];
        r.flags = p[7];
        // The bounds come before the lookup in `taken`: an off-board coordinate would index
        // outside the vector or hit another cell.
        if (r.x >= size || r.y >= size || taken[r.x * size + r.y]) {
            error = "ply " + std::to_string(i) + " at " + cell_text(r.x, r.y) +
                    (r.x >= size || r.y >= size ? ", off the board" : ", a cell already taken");
            return read_status::bad;
        }
        taken[r.x * size + r.y] = true;
        // Both coordinates must be 255 to mean no move; a single 255 falls through to the bounds
        // test and is refused.
        const bool no_move = r.move_x == no_cell && r.move_y == no_cell;
        if (!no_move && (r.move_x >= size || r.move_y >= size)) {
            error = "ply " + std::to_string(i) + ": the search's move off the board";
            return read_status::bad;
        }
    }
    return read_status::game;
}

bool read_game_file(const std::string& path, std::vector<game_record>& games, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    if (!read_file_header(in, error)) {
        error = path + ": " + error;
        return false;
    }
    for (;;) {
        game_record game;
        const read_status status = read_game(in, game, error);
        if (status == read_status::end) return true;
        if (status == read_status::bad) {
            // The game is named by the count of games already in the vector, from 0 as in
            // dump_text, which matches its place in the file only if the caller passed an empty
            // vector. Games read before the bad one stay in it.
            error = path + ": game " + std::to_string(games.size()) + ": " + error;
            return false;
        }
        games.push_back(std::move(game));
    }
}

std::string dump_text(const std::vector<game_record>& games) {
    std::string text;
    for (size_t g = 0; g < games.size(); ++g) {
        const game_record& game = games[g];
        text += "game " + std::to_string(g) + " seed " + std::to_string(game.seed) + " size " +
                std::to_string(game.size) + " rule " + std::to_string(game.rule) + " result " +
                (game.result > 0   ? "black"
                 : game.result < 0 ? "white"
                                   : "draw") +
                " end " + end_name(game.end) + " opening " + std::to_string(game.opening) +
                " plies " + std::to_string(game.plies.size()) + " nodes " +
                std::to_string(game.nodes) + "\n";
        for (size_t i = 0; i < game.plies.size(); ++i) {
            const ply_record& p = game.plies[i];
            const auto ply = static_cast<int32_t>(i);
            text +=
                std::to_string(i) + " " + side_name(side_of_ply(ply)) + " " + cell_text(p.x, p.y);
            if (p.flags & (flag_searched | flag_forced)) {
                text += " value " + std::to_string(p.value) + " move " +
                        cell_text(p.move_x, p.move_y) + " depth " + std::to_string(p.depth);
            }
            // The header line names the winning colour, but here the result is the mover's: in a
            // game white won, even plies show "loss" and odd ones "win".
            text += std::string(" result ") + result_name(result_for_mover(game, ply));
            // The table's order is the order of the printed names, so flags 6 gives " searched
            // proven". The text is meant to match the Python reader's, so both must change
            // together.
            constexpr std::pair<uint8_t, const char*> names[] = {{flag_opening, "opening"},
                                                                 {flag_searched, "searched"},
                                                                 {flag_proven, "proven"},
                                                                 {flag_forced, "forced"}};
            for (const auto& [bit, name] : names)
                if (p.flags & bit) text += std::string(" ") + name;
            text += "\n";
        }
    }
    return text;
}

std::string stats_text(const std::vector<game_record>& games) {
    struct tally {
        int64_t games = 0;
        int64_t plies = 0;
        int64_t positions = 0;
        int64_t searched = 0;
        int64_t proven = 0;
        int64_t black = 0;
        int64_t white = 0;
        int64_t draws = 0;
        int64_t forbidden = 0;
    };
    // The ordered map sorts the lines by size, then by rule.
    std::map<std::pair<int32_t, int32_t>, tally> by_set;
    tally all;
    for (const game_record& game : games) {
        // Each game is counted twice, in its own set's tally, created at zero on first use, and in
        // the total.
        for (tally* t : {&by_set[{game.size, game.rule}], &all}) {
            ++t->games;
            t->plies += static_cast<int64_t>(game.plies.size());
            // Relies on the opening being no longer than the game, which read_game checks.
            t->positions += static_cast<int64_t>(game.plies.size()) - game.opening;
            for (const ply_record& p : game.plies) {
                t->searched += (p.flags & flag_searched) != 0;
                // A proven flag counts only on a searched ply, which keeps proven_share at or
                // below 1; forced plies are left out of both counts.
                t->proven += (p.flags & flag_searched) && (p.flags & flag_proven);
            }
            t->black += game.result > 0;
            t->white += game.result < 0;
            t->draws += game.result == 0;
            t->forbidden += game.end == game_end::forbidden;
        }
    }
    const auto line = [](const std::string& name, const tally& t) {
        // A zero denominator gives 0.000, as for proven_share in a set with no searched ply.
        const auto share = [&](int64_t n, int64_t of) {
            char text[32];
            std::snprintf(text, sizeof text, "%.3f", of > 0 ? static_cast<double>(n) / of : 0.0);
            return std::string(text);
        };
        char mean[32];
        std::snprintf(mean, sizeof mean, "%.1f",
                      t.games > 0 ? static_cast<double>(t.plies) / t.games : 0.0);
        return name + " games " + std::to_string(t.games) + " plies " + std::to_string(t.plies) +
               " positions " + std::to_string(t.positions) + " searched " +
               std::to_string(t.searched) + " black " + std::to_string(t.black) + " white " +
               std::to_string(t.white) + " draws " + std::to_string(t.draws) + " black_share " +
               share(2 * t.black + t.draws, 2 * t.games) + " mean_plies " + mean +
               " proven_share " + share(t.proven, t.searched) + " forbidden_ends " +
               std::to_string(t.forbidden) + "\n";
    };
    std::string text;
    for (const auto& [key, t] : by_set)
        text += line(std::to_string(key.first) + "x" + std::to_string(key.first) + " rule " +
                         std::to_string(key.second),
                     t);
    // Written even when there are no games, with zeros throughout.
    text += line("all", all);
    return text;
}

}  // namespace mavik::train
