#!/bin/sh
# Prints how much room the program leaves below its stack at 2760h.
end=$(nm "$1" | awk '$3 == "__program_end" { print $1 }')
echo "selfpic image: code and data end at ${end}h, $((0x2760 - 0x$end)) bytes left below the stack at 2760h"
