#pragma once
// ZRV2_cluster_memo: the rigid clusters that the between-clusters check collects (rigid links, stopped
// at fixed public geometry), kept for one pass over the unknown list of one dimension system on the
// running thread, with the pairs of them that no non-angular constraint joins. A grid of many
// placements between the same two clusters then walks each cluster once per pass instead of once per
// placement. Every answer first checks that the cluster's members still have the links and the
// fixity they had when collected; any change forgets everything. Scopes nest; the records are the
// memo's own or its system's kept storage, never the nodes.
//
// A join test reads the far ends of the cluster's active non-angular links, its exits. The first
// test of a cluster walks them; a second under the same links gathers them, kept sorted by address
// while the link generation of the context and the process's link cut count stand where they stood
// (every link made, moved, activated, deactivated or erased moves one of them). A cluster whose links
// reach a star spoke, whose angularity follows its star's state, is walked at every test. A test on
// kept exits looks up the members of the second cluster among them when that is the shorter way.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/containers/flat_index.h"

class ZRV2_g_node;
class ZRV2_idimension_system;

// The cluster records of a memo: the members of every cluster lie in one array, each cluster's
// together in collection order, and two indexes lead to them, so a new cluster allocates nothing
// once the arrays have grown. A dimension system keeps one across its passes (a drag step makes a
// pass per placement level), so a pass that starts only clears it, in constant time.
class ZRV2_cluster_memo_storage {
 public:
  // One member of a cluster as it was when collected.
  struct member {
    ZRV2_g_node* node;
    std::int32_t total;   // its end-link count
    std::int32_t active;  // its active end-link count
    bool fixed;
  };
  struct cluster {
    std::size_t first = 0;  // its members are members[first, first + count)
    std::size_t count = 0;
    bool anchored = false;  // some member is fixed
  };
  // What the join tests know of the exits of a cluster (exit_records[cluster index], made for the
  // large clusters a test asks about): they are exits[first, first + count) once gathered, and the
  // state holds while the link generation and cut count are those recorded with it.
  struct exit_record {
    std::size_t first = 0;
    std::size_t count = 0;
    std::uint64_t generation = 0;
    std::uint64_t cuts = 0;
    int state = 0;  // kExits... below
  };
  static constexpr int kExitsUnknown = 0;
  static constexpr int kExitsTested = 1;  // walked once under the recorded links
  static constexpr int kExitsKept = 2;
  static constexpr int kExitsWalked = 3;  // a star spoke is among its links: walked at every test

  // Forgets every record; the storage stays.
  void clear() {
    clusters.clear();
    members.clear();
    cluster_of.clear();
    joined.clear();
    exit_records.clear();
    exits.clear();
  }

  std::vector<cluster> clusters;
  std::vector<member> members;
  ZRV2_flat_index<const ZRV2_g_node*, int> cluster_of;  // open members (not stopping the walk) -> cluster
  ZRV2_flat_index<std::uint64_t, bool> joined;          // (first << 32 | second) -> joined
  std::vector<exit_record> exit_records;                // by cluster index, up to the last one asked
  std::vector<ZRV2_g_node*> exits;                      // the gathered exits of the clusters
  std::uint64_t exits_generation = 0;                   // the link generation and cut count they were
  std::uint64_t exits_cuts = 0;                         // gathered at
  bool in_use = false;                                  // a running memo works on these records
};

class ZRV2_cluster_memo {
 public:
  // Makes this the running memo of `system` (may be null: then it remembers nothing) until it ends.
  // With `kept` (the system's storage) the records go there, cleared first, unless a memo still
  // running uses them: then the memo keeps records of its own.
  explicit ZRV2_cluster_memo(ZRV2_idimension_system* system, ZRV2_cluster_memo_storage* kept = nullptr);
  ~ZRV2_cluster_memo();
  ZRV2_cluster_memo(const ZRV2_cluster_memo&) = delete;
  ZRV2_cluster_memo& operator=(const ZRV2_cluster_memo&) = delete;

  // The running memo of the thread when it serves `system`, else null.
  static ZRV2_cluster_memo* running_for(ZRV2_idimension_system* system);
  // Every running memo of the thread forgets what it holds: a geometry node is going away.
  static void forget_running();

  // True when the clusters of partner_1 and partner_2 (owners left out) are known, neither holds its
  // owner, and no non-angular active constraint leads from the first into the second; *anchored
  // then tells whether both hold fixed geometry. False when the full walk must answer.
  bool answer_unjoined(ZRV2_g_node* own_1, ZRV2_g_node* own_2, ZRV2_g_node* partner_1, ZRV2_g_node* partner_2,
                       bool* anchored);

  // Clusters collected since the memo began or last forgot (for tests).
  int collected() const { return collected_; }

 private:
  using member = ZRV2_cluster_memo_storage::member;
  using cluster = ZRV2_cluster_memo_storage::cluster;

  // The cluster of g (collected now when unknown), or -1 when g is fixed public geometry (a cluster
  // of its own that the walk answers at once) or cannot be walked.
  int cluster_index(ZRV2_g_node* g);
  bool still_valid(const cluster& c) const;
  bool holds(int index, ZRV2_g_node* g) const;
  bool joined(int first, int second);
  // The exits of the cluster at `index`, gathered unless kept; false when it is walked instead.
  bool gather_exits(int index);
  void forget_all();

  ZRV2_idimension_system* system_;
  ZRV2_cluster_memo* outer_;
  ZRV2_cluster_memo_storage own_;     // used when no free storage was given
  ZRV2_cluster_memo_storage* store_;  // own_ or the system's storage (in use while this runs)
  int collected_ = 0;
};
