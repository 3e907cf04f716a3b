// The Executor over an SSH client and an optional SFTP client; commands in
// executor.cpp, file operations in files.cpp. Internal to this package.
#pragma once

#include <atomic>

#include "KarrowindLibs/remote/executor/executor.h"

namespace remote::executor {

class RemoteExecutor : public Executor {
 public:
  RemoteExecutor(std::shared_ptr<remote_ssh::Client> sshClient, std::shared_ptr<remote_ssh::SftpClient> sftpClient)
      : sshClient_(std::move(sshClient)), sftpClient_(std::move(sftpClient)) {}

  base::Status Close() override;
  base::Status CopyDirFromRemote(const std::string& remoteSrcPath, const std::string& localDstPath) override;
  base::Status CopyDirToRemote(const std::string& srcDirPath, const std::string& remotePath) override;
  base::Status CopyFileFromRemote(const std::string& remoteSrcFilePath, const std::string& localDstFilePath) override;
  base::Status CopyFileToRemote(const std::string& srcFilePath, const std::string& remoteFilePath) override;
  base::Status MkdirAll(const std::string& path) override;
  base::Result<std::shared_ptr<remote_ssh::Session>> NewSession() override;
  base::Status RemoveDirectory(const std::string& remotePath) override;
  base::Status RemoveFile(const std::string& remotePath) override;
  CommandStatus RunCommand(remote_ssh::Session& session, const std::string& command,
                           const std::vector<std::string>& args) override;
  base::Result<std::unique_ptr<AsyncCommandController>> RunCommandWithOutputStream(
      std::shared_ptr<remote_ssh::Session> session, const std::string& command,
      const std::vector<std::string>& args) override;
  base::Status SetEnv(remote_ssh::Session& session, const std::string& name, const std::string& value) override;
  std::shared_ptr<remote_ssh::Client> SshClient() override { return sshClient_; }
  base::Status WriteRemoteFile(const std::string& path, const std::string& data) override;

 private:
  // The SFTP client, or why there is none.
  base::Result<remote_ssh::SftpClient*> Sftp();

  std::shared_ptr<remote_ssh::Client> sshClient_;
  std::shared_ptr<remote_ssh::SftpClient> sftpClient_;  // absent: no file operations
};

}  // namespace remote::executor
