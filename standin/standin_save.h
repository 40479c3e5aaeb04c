#pragma once
// The stand-in movie's own save: a Flash local shared object in the player's store, where the
// host's save commands look for the game's, so that backing up, replacing and the second save
// can be tried on it. It holds the number of runs started.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

// One property of a shared object: its name and its AMF0 value as stored (marker included).
struct SolEntry {
    std::string key;
    std::string value;
};

struct SharedObject {
    std::string name;
    std::vector<SolEntry> entries;

    std::optional<double> Number(std::string_view key) const;
    void SetNumber(std::string_view key, double value);
};

// Reads a shared-object file. Empty, with the reason in *error, for anything that is not one
// the stand-in can read whole (a wrong header or length, AMF3, a value kind it does not know).
std::optional<SharedObject> ReadSharedObject(std::string_view bytes, std::string* error);
std::string WriteSharedObject(const SharedObject& object);

// A name the movie may give its save: letters, digits, '_' and '-', at most 64 of them, so
// that the name from the host cannot lead the file outside the save folder.
bool ValidSaveName(std::string_view name);

class MovieSave {
  public:
    // Finds (or makes a place for) the save of this name in the store and reads it.
    void Open(const std::string& name);
    // Forgets the save: nothing is written until it is opened again.
    void Close() { *this = MovieSave(); }
    // Counts a run start and writes the save, unless it could not be read: a file the movie
    // does not understand is kept as it is.
    void CountRun();

    const std::string& Path() const { return path_; }
    double Runs() const { return runs_; }
    // For the picture: which file, and what was read from it or what went wrong.
    std::string FileLine() const;
    std::string StateLine() const;

  private:
    std::string name_;
    std::string path_;
    SharedObject object_;
    std::optional<double> runsRead_;
    double runs_ = 0;
    bool open_ = false;
    bool writable_ = false;
    bool found_ = false;
    std::string problem_;  // why the save is not read or not written
};

}  // namespace standin
