#pragma once

// Discards the key presses still waiting in the program's input queue: pending events are processed while a
// temporary filter eats every key event, so keys typed during a long search do not land in the next field.
void ClearKeyboardBuffer();
