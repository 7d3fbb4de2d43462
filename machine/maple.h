// Maple bus DMA: answers the first descriptor of a transfer at once.
#pragma once

void RunMapleDma();
