#pragma once

#include <exception>
#include <string>

// Base of every error that the engine and the network layers throw: an error id, the
// failed system call's code (0 when none) and a one-line text naming where it was thrown.
class TavolexException : public std::exception
{
public:
    TavolexException(const char *sourceFile, int sourceLine, int errorId, int osErrorCode);
    ~TavolexException() override;

    const char *what() const noexcept override;
    int GetErrorId() const { return m_errorId; }
    int GetOsErrorCode() const { return m_osErrorCode; }

private:
    int m_errorId;
    int m_osErrorCode;
    std::string m_msg;
};

class NetException : public TavolexException
{
public:
    NetException(const char *sourceFile, int sourceLine, int errorId, int osErrorCode)
        : TavolexException(sourceFile, sourceLine, errorId, osErrorCode) {}
};

class ClientException : public NetException
{
public:
    using NetException::NetException;
};

class ServerException : public NetException
{
public:
    using NetException::NetException;
};
