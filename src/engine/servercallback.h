#pragma once

// The internal server's reports to its front end, made on the server's lobby thread.
class ServerCallback
{
public:
    virtual ~ServerCallback() {}

    virtual void SignalNetServerSuccess(int actionID) = 0;
    virtual void SignalNetServerError(int errorID, int osErrorID) = 0;
};
