#pragma once
// Stepped dimension values: the dimensions whose required value lies far from what the geometry
// measures, sorted into five categories, each moved from its measured start value to its required
// value in a number of steps so that each solve lands on the branch the previous one found. Built by
// the system's compute pass (one record for angles, one for lengths) and owned by the system.
//
// Categories: 0 small growing lengths, 1 small shrinking lengths, 2 large growing lengths, 3 large
// shrinking lengths, 4 angles changing by pi/4 or more. A category's counter k runs from 0 to its
// step count n; at k = n (and before the first reset) every item demands its required value.

#include <cstdint>
#include <vector>

class ZRV2_idimension_system;
class ZRV2_v_node;

// Step count of a small change (categories 0 and 1): floor(larger / smaller), at most 20; 20 when the
// smaller magnitude is below `tolerance`.
int zrv2_ratio_steps(double start, double required, double tolerance);
// Step count of a large change (categories 2 and 3): ceil(sqrt(larger / smaller)) + 2; 20 when the
// smaller magnitude is below `tolerance` or the ratio is at least 324.
int zrv2_jump_steps(double start, double required, double tolerance);
// Moves *b by whole turns towards a until |b - a| <= pi; answers |b - a|.
double zrv2_normalise_angle_difference(double a, double* b);

class ZRV2_stepped_values {
 public:
  static constexpr int kCategories = 5;
  static constexpr int kMaximumSteps = 20;

  // Collects the stepped value nodes of the system (lengths and angles as switched); nothing is
  // collected for a null system.
  ZRV2_stepped_values(ZRV2_idimension_system* system_, int lengths, int angles);
  // False when the collection for these switches finds nothing whatever the dimensions hold (a null
  // system, a record stepping no angles, or no help points without the lengths switch).
  static bool may_collect(const ZRV2_idimension_system* system, int lengths, int angles);
  virtual ~ZRV2_stepped_values();
  ZRV2_stepped_values(const ZRV2_stepped_values&) = delete;
  ZRV2_stepped_values& operator=(const ZRV2_stepped_values&) = delete;

  // One step of every unfinished category; 1 when any category stepped.
  int advance_all();
  // Every unfinished category at its required values.
  void finish_all();
  // Every started category back at its start values, counter 0.
  void reset_all();

  // The driver's names: any step to take; reset before the first stage; one stage; the required
  // values after an unsatisfied stepped run.
  virtual bool has_steps() const;
  virtual void start() { reset_all(); }
  virtual bool next_stage() { return advance_all() != 0; }
  virtual void rewind() { finish_all(); }

  // Adds one item to a category (the collection uses it too); the step count of the category rises
  // to `steps` and the category stands finished, at its required values, until the next reset.
  void add_item(int category, ZRV2_v_node* node, double start, double required, int steps);

  int step_count(int category) const { return valid(category) ? categories_[category].n : 0; }
  int counter(int category) const { return valid(category) ? categories_[category].k : 0; }
  int item_count(int category) const {
    return valid(category) ? static_cast<int>(categories_[category].items.size()) : 0;
  }
  ZRV2_v_node* item(int category, int index) const;
  double start_value(int category, int index) const;
  double required_value(int category, int index) const;

  ZRV2_idimension_system* system;  // not owned
  int fallback;                    // the lengths switch
  int primary;                     // the angles switch

 private:
  struct Item {
    ZRV2_v_node* node;  // not owned
    double start;
    double required;
  };
  struct Category {
    std::vector<Item> items;
    std::int32_t n = 0;
    std::int32_t k = 0;
  };
  static bool valid(int c) { return c >= 0 && c < kCategories; }
  void collect();
  void consider(ZRV2_v_node* node, bool angle_kind, double linear, double angular);
  // Items at start + (required - start) * k / n.
  void write_values(Category& category, double fraction);
  void write_required(Category& category);
  // One step of the counter rule of category c; true when the category is finished by it.
  bool step_counter(int c);

  Category categories_[kCategories];
};
