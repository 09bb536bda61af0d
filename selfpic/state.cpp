#include "selfpic/state.h"

namespace selfpic {

State state;

}  // namespace selfpic
