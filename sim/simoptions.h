#pragma once

#include "bus.h"
#include "transmitter.h"

#include <QString>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

struct SimOptions
{
    // What every station starts with unless an option names a station.
    Transmitter::Setup transmitter;
    // The stations on the line, in the order given, each with its own set-up: one for --address
    // alone.
    std::vector<StationSetup> stations;
    std::string linkPath;
    std::string listen;          // HOST:PORT for raw RTU over TCP
    std::string listenModbusTcp; // HOST:PORT for Modbus TCP
    bool anyAddress = false;
    bool lineTiming = false;
    // The master hears every byte it sends, as through a 2-wire adapter without echo suppression.
    bool echo = false;
    unsigned delayMs = 0;
    unsigned badCrcEvery = 0;
    // At a line rate that is not the transmitter's: send garbage instead of nothing.
    bool mismatchNoise = false;
    unsigned noiseEveryMs = 0;
    bool silent = false;
    // A transmitter that echoes every write and keeps its old value.
    bool ignoreWrites = false;
    // A transmitter that takes the first write and then hears nothing more.
    bool silentAfterWrite = false;
    std::string statsPath;
    std::optional<unsigned> exitWhenUnusedSeconds;
    std::uint32_t seed = 1;
    bool verbose = false;
    bool help = false;
    bool version = false;
};

// Reads the command line; on a mistake returns nothing and sets `error` to a message that names
// the option and what it allows.
std::optional<SimOptions> parseSimOptions(const std::vector<std::string> &args, std::string &error);

// Degrees with at most one decimal ("25.1", "-204.8") to tenths; nothing for anything else.
std::optional<std::int16_t> parseTenths(const std::string &text);

// The help, in the locale's language.
std::string simUsage();

// A translated text as the program writes it: %1, %2, ... replaced by `args`.
std::string simText(const QString &form, std::initializer_list<std::string> args = {});
