#include "net/receivebuffer.h"

const NetPacketValidator ReceiveBuffer::validator;
