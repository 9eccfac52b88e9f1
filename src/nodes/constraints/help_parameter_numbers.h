#pragma once
// Numbers of the help parameters of the equal-value constraints (EQUAL_DISTANCE, EQUAL_PARAMETER and
// the equal-derivative kinds EQUAL_DIRECTION to EQUAL_SECOND_DERIVATIVE). The analysis set-up of a
// dimension system hands them out from the system's help-parameter counter, starting again at 1,
// so the equality groups made later in the set-up take numbers above them. A help parameter has no
// number field of its own: the numbers live in a table beside the nodes, one per system, owned by
// the system and emptied when the set-up starts. A number describes the help parameters as they
// were at the last set-up; 0 means not numbered.

#include <cstdint>
#include <utility>
#include <vector>

class ZRV2_idimension_system;
class ZRV2_p_node;

class ZRV2_help_parameter_numbers {
 public:
  void clear() { entries.clear(); }
  // The number of the help parameter, 0 when it has none.
  int number_of(const ZRV2_p_node* help_parameter) const;
  // Gives the help parameter `number` unless it has one already; 1 when it took the number.
  int assign(const ZRV2_p_node* help_parameter, int number);
  int count() const { return static_cast<int>(entries.size()); }

 private:
  std::vector<std::pair<const ZRV2_p_node*, int>> entries;  // in numbering order
};

// The system's table, made on first use when `make` is set; null for a null system, or when none
// was made and `make` is clear.
ZRV2_help_parameter_numbers* zrv2_help_parameter_numbers(ZRV2_idimension_system* system, int make);
// Deletes the system's table (the system's destructor calls it).
void zrv2_delete_help_parameter_numbers(ZRV2_idimension_system* system);
// The number the last set-up gave the help parameter (looked up in its own system), 0 when none.
int zrv2_help_parameter_number(ZRV2_p_node* help_parameter);

// Empties the system's table and numbers the help parameters of the equal-value constraints of the
// application's list and then the candidate list, in list order, first end before second end, each
// help parameter once, taking the system's help-parameter counter and advancing it by one per
// number. Answers how many were numbered.
int zrv2_number_equal_value_help_parameters(ZRV2_idimension_system* system);
