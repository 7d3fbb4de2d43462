// The serial port's data path (SCIF, 0xFFE80000): the transmit and receive FIFOs
// behind SCFTDR2 / SCFRDR2 and the host end of the cable.
//
// Both models send every byte written to SCFTDR2 while the transmitter is enabled.
// The console model also keeps SCFSR2 and SCFDR2 truthful and receives bytes; the
// simple model leaves the other cells to plain storage and the forced status.
#pragma once

#include <cstdint>

#include "platform/host.h"

// The host end of the cable (SerialHostEnd, SetSerialHostEnd) is in platform/host.h.

// File-descriptor ends: bytes go to `outFd` and come from `inFd` (-1: none). A
// descriptor in non-blocking mode (a pseudo-terminal) makes the transmitter wait
// while the host side is full; a blocking one is written through. Reading never
// blocks. The descriptors stay the caller's.
void SetSerialFileEnds(int outFd, int inFd);

// Bus side, called by the bus routines for the SCIF block (offset from 0xFFE80000).
// SerialWrite runs after the value is stored in the block.
void SerialWrite(uint32_t offset, uint32_t width);
// Console model: the value a read of the block gives.
uint32_t SerialRead(uint32_t offset, uint32_t width);

// At ResetMachine: the receive FIFO is emptied; bytes already sent still go out.
void ResetSerialPort();
// Offers waiting bytes to the host end again and, in the console model, takes what
// the host has sent. Cheap when nothing waits; the run loop calls it now and then.
void ServiceSerialPort();
// True while transmitted bytes wait for the host end.
bool SerialOutputWaiting();
// Hands every waiting byte to the host end, trying for at most `milliseconds` while
// it is full (end of a kestrova-run run).
void DrainSerialOutput(uint32_t milliseconds);

// For the interrupt logic: a received byte waits (console model), and the transmit
// FIFO has room.
bool SerialReceiveDataWaiting();
bool SerialTransmitRoom();

// The FIFO depth of the console's SCIF.
constexpr uint32_t SerialFifoDepth = 16;
