#pragma once

// The suite's database as the benchmarks make it: the window's texts, the variant labels
// and a catalogue of entries first to first + entries - 1, entry n named "Help document
// number n" with the base name T7H<n>. A description for the Jet 4 writer.

#include <string>

inline std::string SuiteDatabaseDescription(int first, int entries)
{
    std::string d
        = "table CommonSTR\ncolumn ID long\ncolumn Name text 64\ncolumn L0 memo\ncolumn L1 memo\ncolumn L2 memo\n";
    for (int number : { 1003, 1013, 1016, 1017, 1026, 19000, 19001, 19002, 19003, 19010, 19011, 19020, 19031, 19032,
             19033, 19034, 19050, 19300, 19301, 19302 }) {
        const std::string n = std::to_string(number);
        d += "row " + n + ", \"\", \"Text " + n + "\", \"Text " + n + "\", \"Texte " + n + "\"\n";
    }
    d += "table constSTR\ncolumn ID long\ncolumn Name text 64\ncolumn L0 text 255\ncolumn L1 text 255\n"
         "column L2 text 255\nrow 10100, \"\", \"Deutsch\", \"German\", \"Allemand\"\n"
         "row 10101, \"\", \"Englisch\", \"English\", \"Anglais\"\n";
    d += "table T7SYS\ncolumn ID long\ncolumn V1 text 255\ncolumn V2 text 255\n";
    d += "row 90001, \"" + std::to_string(first) + "\", \"\"\n";
    d += "row 90002, \"" + std::to_string(first + entries - 1) + "\", \"\"\n";
    for (int n = first; n < first + entries; ++n) {
        d += "row " + std::to_string(90000 + n) + ", \"Help document number " + std::to_string(n) + "\", \"T7H"
            + std::to_string(n) + "\"\n";
    }
    return d;
}
