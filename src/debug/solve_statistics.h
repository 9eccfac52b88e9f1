#pragma once
// ZRV2_solve_statistics: the 29 named integer counters of one kit context about the last solving run,
// numbered from 1. The first 21 form the solve signature, a one-line text that can be stored and later
// compared with a new run's. Updates are ignored while frozen (after construction and after finish);
// reset unfreezes. The objects of one context share a name -> index map through the context's map slot:
// the first object of the context points the slot at the process's one immutable map (built once, safely
// for threads), the last object to go clears the slot.

#include <string>
#include <string_view>
#include <vector>

class ZRV2_manager_globals;

class ZRV2_solve_statistics {
 public:
  static constexpr int entry_count = 29;
  static constexpr int signature_entries = 21;

  // Named entries.
  static constexpr int average_nr1_steps = 1;
  static constexpr int worst_nr1_steps = 2;
  static constexpr int average_nr2_steps = 3;
  static constexpr int worst_nr2_steps = 4;
  static constexpr int average_num_subdiagram_steps = 5;
  static constexpr int worst_num_subdiagram_steps = 6;
  static constexpr int max_subdiagram_size = 7;
  static constexpr int n_jig_compute_fails = 8;
  static constexpr int n_split_marker_g_nodes = 9;
  static constexpr int num_occ_used = 10;
  static constexpr int last_chance_solv_used = 11;
  static constexpr int number_of_chains = 12;
  static constexpr int number_of_part = 13;
  static constexpr int average_part_size = 14;
  static constexpr int maximum_part_size = 15;
  static constexpr int average_num_subdiagram_homotopy_steps = 16;
  static constexpr int worst_num_subdiagram_homotopy_steps = 17;
  static constexpr int math_frustum_used = 18;
  static constexpr int num_pre_res_g = 19;
  static constexpr int n_lc_solved_g = 20;
  static constexpr int n_lc_solved_v = 21;
  static constexpr int nr1_tot_loops = 22;
  static constexpr int nr1_calls = 23;
  static constexpr int nr2_tot_loops = 24;
  static constexpr int nr2_calls = 25;
  static constexpr int subdiagram_num_tot_loops = 26;
  static constexpr int subdiagram_num_calls = 27;
  static constexpr int subdiagram_homotopy_num_tot_loops = 28;
  static constexpr int subdiagram_homotopy_num_calls = 29;

  struct entry {
    int value = 0;
    int tolerance = 0;      // allowed difference in a comparison; 0 for every entry
    std::string_view name;  // one of the fixed entry names (static storage)
    bool missing = true;    // the value is unknown (not parsed, or reset)
  };

  // On the context's instance counter and map slot (either may be null for a detached object). The
  // first object of a context attaches the map; constructed frozen with every value 0.
  ZRV2_solve_statistics(int* users, void** shared_names);
  ~ZRV2_solve_statistics();
  ZRV2_solve_statistics(const ZRV2_solve_statistics&) = delete;
  // Copies the available flag, the entries (value, name, tolerance, missing flag) and the frozen flag.
  ZRV2_solve_statistics& operator=(const ZRV2_solve_statistics& other);
  // Entry-wise value differences; subtracting an object from itself resets its values.
  ZRV2_solve_statistics& operator-=(const ZRV2_solve_statistics& other);

  // Index arguments are callers' 1-29; an index outside is ignored (get answers 0).
  void add(int index, double amount);
  void set(int index, double value);
  double get(int index) const;
  // Unfreezes; every value 0 and every missing flag set (entries built first when absent).
  void reset();
  // Unless frozen: the four averages (22/23, 24/25, 26/27, 28/29; 0 for a zero divisor); then freezes.
  void finish();
  // Entry i's name; false for an index outside 1 to the entry count.
  bool name_of(int index, std::string* out) const;
  // Appends the signature (entries 1-21, "name value" joined by ", "); false when there are fewer
  // than 21 entries.
  bool signature(std::string* out) const;
  // Replaces the text with the signature when available; false (text kept) otherwise.
  bool signature_if_available(std::string* out) const;
  // Reads every entry's value from a signature text; a name absent or not followed by an integer
  // leaves value 0 and the missing flag set.
  void parse(const std::string& text);
  // Builds the entries when absent and zeroes every value.
  void ensure_entries();
  // 1-based index of a name in the shared map; 0 when absent.
  int find_index(const std::string& name) const;
  // Reads entry i's value from the text; true when found and followed by an integer.
  bool parse_entry_at(int index, const std::string& text);

  // Indices (1-21) whose entries differ between old and new, neither missing; descending order.
  static std::vector<int> differing_entries(const ZRV2_solve_statistics& old_stats,
                                            const ZRV2_solve_statistics& new_stats);
  // "ZRV solve signature has changed in N entry: ..." for the indices (ascending in the text).
  static std::string change_message(const ZRV2_solve_statistics& old_stats, const ZRV2_solve_statistics& new_stats,
                                    const std::vector<int>& descending);
  // 0 no change, 1 changes, 2 no difference signature. `indices` has room for 21. The message and the
  // difference texts (either may be null) are filled only when passed empty.
  static int compare(const ZRV2_solve_statistics& old_stats, const ZRV2_solve_statistics& new_stats, int* count,
                     int* indices, std::string* message, std::string* difference);

  // Parses the two texts on the context's counter and map and compares them.
  int compare_texts(const std::string& a, const std::string& b, int* count, int* indices, std::string* message,
                    std::string* difference) const;

  bool frozen() const { return frozen_; }
  bool available() const { return available_; }
  int size() const { return static_cast<int>(entries_.size()); }
  const entry& at(int index) const { return entries_[static_cast<std::size_t>(index - 1)]; }

 private:
  bool in_range(int index) const { return index >= 1 && index <= size(); }
  void build_entries();

  bool available_ = false;
  bool frozen_ = true;
  std::vector<entry> entries_;  // index i at i - 1
  int* users_;                  // the context's count of live statistics objects; not owned
  void** shared_names_;         // the context's slot holding the name map; the map is shared
};

// Kit-context forwarders used by the back-door entries.
bool zrv2_solve_signature(ZRV2_manager_globals* context, std::string* text);
bool zrv2_statistic_name(ZRV2_manager_globals* context, int index, std::string* text);
int zrv2_compare_signatures(ZRV2_manager_globals* context, const std::string& a, const std::string& b, int* count,
                            int* indices, std::string* message, std::string* difference);
