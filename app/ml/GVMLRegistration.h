#pragma once

// The machine-learning features' registrations at start-up: the repair and model-fill tool entries of
// the bitmap layer and the repair palette class.
void GVMLRegister();
