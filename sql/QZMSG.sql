-- QZMSG.sql: the message catalogue that a new site starts with (the table Msg of QZMSG.MDB).
-- Plain SQL for the SQLite file that stands in for the Jet database, UTF-8. Build the file
-- with buildMsgCatalog (tools), which runs this script on a new file.
-- MsgID is the key that the programs look up (at most 30 characters); MsgText may hold the
-- placeholders %%1 to %%3. Texts that a caller follows with ":" or a value end without one.

CREATE TABLE Msg (RNo INTEGER PRIMARY KEY, MsgID varchar(30), MsgText text);
CREATE INDEX idx_Msg1 ON Msg (MsgID);

-- login
INSERT INTO Msg (MsgID, MsgText) VALUES ('Connect_QZMENU_Fail', '無法連接系統資料庫,請檢查資料庫連線設定');
INSERT INTO Msg (MsgID, MsgText) VALUES ('TimeOutLogin', '登入逾時,程式結束');
INSERT INTO Msg (MsgID, MsgText) VALUES ('Error3Times', '密碼錯誤已達三次,程式結束');
INSERT INTO Msg (MsgID, MsgText) VALUES ('ErrorUserGrp', '此作業人員未設定作業組別,無法登入');
INSERT INTO Msg (MsgID, MsgText) VALUES ('ErrorUserFreezed', '此作業人員已被凍結,無法登入. 凍結日期');
INSERT INTO Msg (MsgID, MsgText) VALUES ('EnterUserID', '請輸入使用者代號');
INSERT INTO Msg (MsgID, MsgText) VALUES ('ErrorUserID', '使用者代號錯誤,請重新輸入');
INSERT INTO Msg (MsgID, MsgText) VALUES ('ErrorUserPWD', '密碼錯誤,請重新輸入');

-- own password change
INSERT INTO Msg (MsgID, MsgText) VALUES ('ErrorEnterPwd', '請輸入密碼');
INSERT INTO Msg (MsgID, MsgText) VALUES ('ErrorPwdLen', '密碼長度不可超過10個字元');
INSERT INTO Msg (MsgID, MsgText) VALUES ('ErrorUpdPwd', '密碼變更失敗');

-- menu tree and program launcher
INSERT INTO Msg (MsgID, MsgText) VALUES ('Check-Update EXE/DAT Path', '檢查並更新程式及資料檔');
INSERT INTO Msg (MsgID, MsgText) VALUES ('ErrorNoRunRight', '沒有執行本作業的權限');

-- menu and permission administration
INSERT INTO Msg (MsgID, MsgText) VALUES ('ErrorDupKEY', '代號重複');
INSERT INTO Msg (MsgID, MsgText) VALUES ('ErrorDupKey:', '使用者代號重複:');
INSERT INTO Msg (MsgID, MsgText) VALUES ('ErrorUpdateDB', '資料庫更新失敗 ');
INSERT INTO Msg (MsgID, MsgText) VALUES ('ErrorUpdateRight', '權限設定存檔失敗');

-- record maintenance forms
INSERT INTO Msg (MsgID, MsgText) VALUES ('INITMODE', '起始模式');
INSERT INTO Msg (MsgID, MsgText) VALUES ('BROWSEMODE', '瀏覽模式');
INSERT INTO Msg (MsgID, MsgText) VALUES ('ADDNEWMODE', '新增模式');
INSERT INTO Msg (MsgID, MsgText) VALUES ('UPDATEMODE', '修改模式');
INSERT INTO Msg (MsgID, MsgText) VALUES ('PRINTCFGMODE', '列印設定');
INSERT INTO Msg (MsgID, MsgText) VALUES ('ADDED', '資料新增完成');
INSERT INTO Msg (MsgID, MsgText) VALUES ('UPDATED', '資料修改完成');
INSERT INTO Msg (MsgID, MsgText) VALUES ('PrintOK', '列印完成');
INSERT INTO Msg (MsgID, MsgText) VALUES ('ErrorIO', '資料存檔失敗');
INSERT INTO Msg (MsgID, MsgText) VALUES ('ErrorPrint', '列印失敗');
INSERT INTO Msg (MsgID, MsgText) VALUES ('NoDataToDelete', '沒有可以刪除的資料');
INSERT INTO Msg (MsgID, MsgText) VALUES ('ConfirmDelete', '確定要刪除這筆資料嗎?');
INSERT INTO Msg (MsgID, MsgText) VALUES ('ErrorDelRec', '資料刪除失敗,資料可能已被其他人刪除');
INSERT INTO Msg (MsgID, MsgText) VALUES ('RecBOF', '已經是第一筆資料');
INSERT INTO Msg (MsgID, MsgText) VALUES ('RecEOF', '已經是最後一筆資料');
INSERT INTO Msg (MsgID, MsgText) VALUES ('ErrorDate', '日期格式錯誤,請重新輸入');
