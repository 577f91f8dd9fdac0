// sfxgen OUTDIR: writes the game's sound set and its manifest into OUTDIR
// (effects in "se/", music in "bgm/", then "manifest.txt").
#include <sndfile.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/sfxgen/sfxgen.h"

using namespace sfxgen;

namespace {

// An existing directory counts as success, so the tool can run again into the same place; a plain
// file of that name fails.
bool makeDir(const std::string& path) {
    if (::mkdir(path.c_str(), 0755) == 0) return true;
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates each parent before its child: "out/se" makes "out", then "out/se". Starting at 1 keeps a
// leading slash from yielding an empty path.
bool makeDirs(const std::string& path) {
    for (std::size_t i = 1; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '/')
            if (!makeDir(path.substr(0, i))) return false;
    return true;
}

bool writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::string tmp = path + ".tmp";
    {
        // Bytes go to a temporary name first, and the inner scope closes the stream before the
        // rename puts the file in place.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

// Replaces the old contents of bytes; an empty file succeeds with no bytes.
bool readFile(const std::string& path, std::vector<unsigned char>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Writes one mono file in the given libsndfile format. A negative quality leaves the codec's
// setting alone, as for WAV.
bool encode(const std::string& path, int format, const Buffer& pcm, double quality) {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) {
        // No handle exists after a failed open, so the error is asked for with a null one.
        std::fprintf(stderr, "sfxgen: %s: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    // Has to come before the first samples are written.
    if (quality >= 0) sf_command(f, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
    std::vector<short> s = toPcm16(pcm);
    bool ok = sf_writef_short(f, s.data(), static_cast<sf_count_t>(s.size())) == static_cast<sf_count_t>(s.size());
    sf_close(f);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sfxgen OUTDIR\n");
        return 2;
    }
    std::string dir = argv[1];
    // "out/" and "out" give the same paths; "/" becomes empty, and "/se" is still under the root.
    if (!dir.empty() && dir.back() == '/') dir.pop_back();
    if (!makeDirs(dir + "/se") || !makeDirs(dir + "/bgm")) {
        std::fprintf(stderr, "sfxgen: cannot create %s\n", dir.c_str());
        return 1;
    }

    // The manifest is collected in memory and written last, so a run that fails earlier does not
    // replace an existing one.
    std::ostringstream mf;
    mf << "soundbank 1\n"
          "# Written by sfxgen. Categories: a cue's gain is its volume times its category's;\n"
          "# pausing Global pauses every cue.\n"
          "category Global\n";
    // An effect with a new category needs its name added here, or the manifest uses a category it
    // never declares.
    for (const char* c : {"Default", "Music", "MasterSe", "Se", "amb", "ENEMY", "ENEMY02", "Expro", "SE02", "SE03",
                          "SE04", "SE05", "SE06"})
        mf << "category " << c << " parent=Global\n";

    mf << "\n# Music: streamed, each piece loops as a whole.\n";
    // Counted up before use, so the first piece gets this value plus one and the numbers depend
    // only on the order of the pieces.
    std::uint32_t serial = 0x53564e00;
    for (const Piece& p : makeMusic()) {
        std::string rel = "bgm/" + p.name;
        std::string path = dir + "/" + rel;
        std::vector<unsigned char> bytes;
        // Encodes to a side file, reads it back, patches the serial in memory and writes the
        // result under the final name. The first step that fails skips the rest.
        if (!encode(path + ".enc", SF_FORMAT_OGG | SF_FORMAT_VORBIS, p.pcm, 0.3) || !readFile(path + ".enc", bytes) ||
            !fixOggSerial(bytes, ++serial) || !writeFile(path, bytes)) {
            std::fprintf(stderr, "sfxgen: cannot write %s\n", path.c_str());
            return 1;
        }
        std::remove((path + ".enc").c_str());
        mf << "music " << p.name << " file=" << rel << " category=Music volume=1.0\n";
    }

    mf << "\n# Effects: decoded into memory; loop=start,length in samples; pitch=base,slope,min,max\n"
          "# gives the playback rate clamp(base + slope * |Pitch|, min, max).\n";
    for (const Effect& e : makeEffects()) {
        std::string rel = "se/" + e.name + ".wav";
        std::string path = dir + "/" + rel;
        if (!encode(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, e.pcm, -1)) return 1;
        char vol[32];
        // Two decimals, so 0.7 is written as 0.70.
        std::snprintf(vol, sizeof vol, "%.2f", e.volume);
        mf << "effect " << e.name << " file=" << rel << " category=" << e.category << " volume=" << vol
           << " voices=" << e.voices;
        // Loop and pitch are optional fields, left out for effects that have none.
        if (e.loopLength > 0) mf << " loop=" << e.loopStart << "," << e.loopLength;
        if (!e.pitch.empty()) mf << " pitch=" << e.pitch;
        mf << "\n";
    }

    std::string text = mf.str();
    if (!writeFile(dir + "/manifest.txt", std::vector<unsigned char>(text.begin(), text.end()))) {
        std::fprintf(stderr, "sfxgen: cannot write the manifest\n");
        return 1;
    }
    return 0;
}
