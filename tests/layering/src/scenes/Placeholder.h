#pragma once
// Stands for the game folder of the same name in the layering check's fixture.
